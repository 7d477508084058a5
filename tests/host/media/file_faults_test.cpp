// Every writer against a disk that fails: each takes its turn with the Nth write, flush, seek,
// close or rename failing, for every N the writer reaches. Whatever happens, the file's name
// holds either what it held before or a file that claims no more than it holds, the writer says
// it failed, and nothing is left beside it.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "host/media/output_file.h"
#include "host/media/png_writer.h"
#include "host/media/video_encoder.h"
#include "host/media/wav_writer.h"
#include "machine/dos.h"
#include "machine/host_files.h"
#include "support/test_pc.h"

using testing_support::ScratchDirectory;

namespace {

enum class Call { Write, Flush, Seek, Close, Rename };
const char* call_name(Call call) {
  const char* names[] = {"write", "flush", "seek", "close", "rename"};
  return names[int(call)];
}

// The real calls, but the Nth of one kind fails as a full disk would (a write takes half).
class FailingFiles : public machine::HostFiles {
 public:
  FailingFiles(Call call, int nth) : call_(call), left_(nth) { machine::use_host_files(this); }
  ~FailingFiles() override { machine::use_host_files(nullptr); }
  bool fired() const { return fired_; }

  size_t write(FILE* file, const void* bytes, size_t count) override {
    if (!hit(Call::Write)) return HostFiles::write(file, bytes, count);
    size_t part = HostFiles::write(file, bytes, count / 2);
    errno = ENOSPC;
    return part;
  }
  int flush(FILE* file) override { return hit(Call::Flush) ? fail(EIO) : HostFiles::flush(file); }
  int seek(FILE* file, int64_t offset, int whence) override {
    return hit(Call::Seek) ? fail(ESPIPE) : HostFiles::seek(file, offset, whence);
  }
  int close(FILE* file) override {
    int result = HostFiles::close(file);  // closed all the same, as close(2) does
    return hit(Call::Close) ? fail(EIO) : result;
  }
  int rename(const char* from, const char* to) override {
    return hit(Call::Rename) ? fail(EXDEV) : HostFiles::rename(from, to);
  }

 private:
  bool hit(Call call) {
    if (call != call_ || fired_ || --left_ > 0) return false;
    fired_ = true;
    return true;
  }
  static int fail(int error) {
    errno = error;
    return EOF;
  }
  Call call_;
  int left_;
  bool fired_ = false;
};

const std::vector<uint8_t> OLD_BYTES = {'o', 'l', 'd'};

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}

// A video file plays through to its end without a broken packet.
bool video_plays(const std::string& path) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = avformat_find_stream_info(context, nullptr) >= 0;
  AVPacket* packet = av_packet_alloc();
  int result = 0;
  while (ok && (result = av_read_frame(context, packet)) >= 0) av_packet_unref(packet);
  av_packet_free(&packet);
  avformat_close_input(&context);
  return ok && result == AVERROR_EOF;
}

machine::Frame test_frame(int width, int height, uint8_t shade) {
  machine::Frame frame{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (size_t i = 0; i < frame.rgb.size(); ++i) frame.rgb[i] = uint8_t(i * 7 + shade);
  return frame;
}

// A small film: pictures and their sound, two seconds at the VGA's rate.
bool write_video(const std::string& path) {
  host::VideoFormat format;
  format.width = 64;
  format.height = 48;
  format.ticks_per_second = 70;
  format.ticks_per_frame = 1;
  host::VideoEncoder encoder;
  std::string error;
  if (!encoder.open(path, format, error)) return false;
  std::vector<int16_t> sound(2 * 630, 0);
  for (int64_t n = 0; n < 140; ++n) {
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = int16_t((n * 630 + int64_t(i)) * 50);
    encoder.picture(test_frame(64, 48, uint8_t(n)), n);
    encoder.sound(sound.data(), sound.size() / 2);
  }
  return encoder.finish(error);
}

struct Writer {
  const char* name;
  const char* file;
  std::function<bool(const std::string& path)> write;  // false when it says it failed
  // What a new file under the name must be like: whole, or true to what it holds.
  std::function<bool(const std::vector<uint8_t>& bytes, const std::string& path)> honest;
};

std::vector<Writer> writers() {
  return {
      {"WAV", "out.wav",
       [](const std::string& path) {
         host::WavWriter wav;
         if (!wav.open(path, 44100, 2)) return false;
         std::vector<int16_t> samples(150'000);
         for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 31);
         for (int block = 0; block < 3; ++block) wav.write(samples);
         return wav.close();
       },
       [](const std::vector<uint8_t>& b, const std::string&) {
         return b.size() >= 44 && u32(b, 40) % 4 == 0 && u32(b, 40) + 44 <= b.size() && u32(b, 4) == u32(b, 40) + 36;
       }},
      {"PNG", "shot.png", [](const std::string& path) { return host::write_png(path, test_frame(320, 200, 0)); },
       [](const std::vector<uint8_t>& b, const std::string&) {
         return b.size() > 12 && std::memcmp(&b[b.size() - 8], "IEND", 4) == 0;
       }},
      {"trace", "trace.txt",
       [](const std::string& path) {
         host::OutputFile trace;
         if (!trace.open(path)) return false;
         for (int line = 0; line < 20'000; ++line) fprintf(trace.stdio(), "row %05d: C-4 01 v64 ...\n", line);
         return trace.finish();
       },
       [](const std::vector<uint8_t>& b, const std::string&) {
         return b.size() == 20'000 * 26 && std::memcmp(&b[b.size() - 26], "row 19999", 9) == 0;
       }},
      {"MKV video", "film.mkv", [](const std::string& path) { return write_video(path); },
       [](const std::vector<uint8_t>&, const std::string& path) { return video_plays(path); }},
      {"MP4 video", "film.mp4", [](const std::string& path) { return write_video(path); },
       // An MP4 cut short would lack its index and open nowhere: it is not kept.
       [](const std::vector<uint8_t>&, const std::string& path) { return video_plays(path); }},
      {"DOS file services", "korvadin.cfg",
       [](const std::string& path) {
         std::string directory = path.substr(0, path.rfind('/'));
         machine::MachineConfig config;
         config.dos_directory = directory;
         testing_support::TestPc t(config);
         bool told = false;
         t.machine.dos->on_file_not_saved = [&](const std::string&, const std::string&) { told = true; };
         bool ok = true;
         t.run([&] {
           machine::Registers r;
           const char name[] = "korvadin.cfg";
           for (size_t i = 0; i < sizeof name; ++i) machine::pc().write8({0x3000, uint16_t(i)}, uint8_t(name[i]));
           r.ax = 0x3C00;
           r.ds = 0x3000;
           machine::pc().interrupt(0x21, r);
           uint16_t handle = r.ax;
           r = {};
           r.ax = 0x4000;
           r.bx = handle;
           r.cx = 6;
           r.ds = 0x3000;
           machine::pc().interrupt(0x21, r);
           ok = r.ax == 6;
           r = {};
           r.ax = 0x3E00;
           r.bx = handle;
           machine::pc().interrupt(0x21, r);
           ok = ok && !r.carry;
         });
         return ok && !told;
       },
       [](const std::vector<uint8_t>& b, const std::string&) {
         return b == std::vector<uint8_t>{'k', 'o', 'r', 'v', 'a', 'd'};
       }},
  };
}

TEST(FileFaults, NoWriterLeavesAFileThatClaimsMoreThanItHolds) {
  av_log_set_level(AV_LOG_QUIET);
  for (const Writer& writer : writers()) {
    for (Call call : {Call::Write, Call::Flush, Call::Seek, Call::Close, Call::Rename}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(writer.name) + ", " + call_name(call) + " " + std::to_string(nth));
        ScratchDirectory dir;
        dir.write(writer.file, OLD_BYTES);
        bool said_ok;
        bool fired;
        {
          FailingFiles disk(call, nth);
          said_ok = writer.write(dir.file(writer.file));
          fired = disk.fired();
        }
        std::vector<uint8_t> now = dir.read(writer.file);
        if (!fired) {  // this writer makes fewer such calls: it ran whole
          EXPECT_TRUE(said_ok);
          EXPECT_TRUE(writer.honest(now, dir.file(writer.file)));
          break;
        }
        EXPECT_FALSE(said_ok);
        if (now != OLD_BYTES) {
          EXPECT_TRUE(writer.honest(now, dir.file(writer.file))) << now.size() << " bytes";
        }
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
          ++entries;
          EXPECT_EQ(entry.path().filename(), writer.file);
        }
        EXPECT_EQ(entries, 1u);
      }
    }
  }
}

}  // namespace
