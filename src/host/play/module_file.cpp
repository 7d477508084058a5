#include "host/play/module_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/play/s3m_file.h"

namespace host {

namespace {

using namespace s3m_file;
using namespace s3m_file::instrument;

constexpr uint32_t PLAYER_MAX_SAMPLE = 0xFFFF;

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}

// An instrument with no sample the player can play is pointed just past the image, where the
// player hears nothing.
void make_silent(std::vector<uint8_t>& image, size_t header) {
  uint32_t past_image = uint32_t((image.size() + 15) / 16);
  image[header + MEMSEG_HIGH] = 0;
  put16(image, header + MEMSEG_LOW, uint16_t(std::min<uint32_t>(past_image, 0xFFFF)));
  put32(image, header + LENGTH, 0);
  put32(image, header + LOOP_BEGIN, 0);
  put32(image, header + LOOP_END, 0);
  image[header + FLAGS] = 0;
}

// One sample value, as a signed 16-bit level, from the file's encoding.
int sample_level(const std::vector<uint8_t>& image, size_t at, bool wide, bool is_signed) {
  if (wide) {
    uint16_t raw = get16(image, at);
    return is_signed ? int(int16_t(raw)) : int(raw) - 0x8000;
  }
  uint8_t raw = image[at];
  return (is_signed ? int(int8_t(raw)) : int(raw) - 0x80) * 256;
}

// Turns the sample in place into unsigned 8-bit mono of `frames` bytes.
void convert_sample(std::vector<uint8_t>& image, size_t start, uint32_t frames, bool wide, bool stereo,
                    bool is_signed) {
  size_t bytes_per_value = wide ? 2 : 1;
  size_t channel_bytes = size_t(frames) * bytes_per_value;  // stereo: all left values, then all right
  for (uint32_t i = 0; i < frames; ++i) {
    int level = sample_level(image, start + i * bytes_per_value, wide, is_signed);
    if (stereo) level = (level + sample_level(image, start + channel_bytes + i * bytes_per_value, wide, is_signed)) / 2;
    image[start + i] = uint8_t((level >> 8) + 0x80);
  }
}

// A sample as the player will play it: where it starts, how many bytes of it it plays, and its
// loop (loop_end 0: none).
struct KeptSample {
  size_t header;
  size_t start;
  size_t bytes;
  size_t loop_begin = 0, loop_end = 0;
};

// The player checks a sample's end only between runs of up to 1,024 frames, so a run may read
// this far past the end of a sample or its loop. Behind each packed sample that many bytes go
// on as the sample would: its loop again, or silence, so a short loop plays cleanly instead of
// with what happens to follow it.
constexpr size_t RUN_OVERSHOOT = 1280;
// Packed with its continuation, the image grows by little more than a kilobyte a sample; past
// this size it is left as tight as it was, so a large module still fits the PC's memory.
constexpr size_t LARGEST_IMAGE_WITH_CONTINUATIONS = 400 * 1024;

// Writes the continuation of `sample` (its bytes already at `at`) behind it: RUN_OVERSHOOT bytes
// past where the player leaves it, the place it takes in the packed image.
void write_continuation(std::vector<uint8_t>& image, size_t at, const KeptSample& sample) {
  constexpr uint8_t SILENCE = 0x80;
  bool loops = sample.loop_end > sample.loop_begin && sample.loop_end <= sample.bytes;
  size_t end = loops ? sample.loop_end : sample.bytes;
  size_t loop_length = sample.loop_end - sample.loop_begin;
  for (size_t i = 0; end + i < sample.bytes + RUN_OVERSHOOT; ++i)
    image[at + end + i] = loops ? image[at + sample.loop_begin + i % loop_length] : SILENCE;
}

// Where the tables, the instrument headers and the patterns end: everything but the samples.
size_t structures_end(const std::vector<uint8_t>& image) {
  size_t orders = get16(image, ORDER_COUNT), instruments = get16(image, INSTRUMENT_COUNT);
  size_t patterns = get16(image, PATTERN_COUNT);
  size_t tables = ORDER_LIST + orders + 2 * (instruments + patterns);
  size_t end = tables + PANNING_BYTES;
  for (size_t i = 0; i < instruments + patterns && ORDER_LIST + orders + 2 * i + 2 <= image.size(); ++i) {
    size_t at = size_t(get16(image, ORDER_LIST + orders + 2 * i)) * 16;
    if (at == 0) continue;
    bool pattern = i >= instruments;
    size_t length = pattern ? (at + 2 <= image.size() ? 2u + get16(image, at) : 2u) : instrument::BYTES;
    end = std::max(end, at + length);
  }
  return end;
}

// A 16-bit or stereo sample takes a half or a quarter of its place once converted, and a sample
// cut at 64 KB less: when all samples lie behind everything else, they are packed together again
// behind it, so the image holds no more than what the player plays.
void pack_samples(std::vector<uint8_t>& image, std::vector<KeptSample> samples) {
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end(), [](const KeptSample& a, const KeptSample& b) { return a.start < b.start; });
  size_t next = (structures_end(image) + 15) / 16 * 16;
  if (next > samples.front().start) return;  // something else lies between the samples: leave them
  // Instruments on one sample keep sharing it, as long as the longest of them plays; samples
  // that overlap without starting together cannot be moved apart: then they all stay.
  auto shared = [&](size_t i) { return samples[i].start == samples[i - 1].start; };
  for (size_t i = 1; i < samples.size(); ++i)
    if (shared(i)) samples[i].bytes = std::max(samples[i].bytes, samples[i - 1].bytes);
  for (size_t i = samples.size() - 1; i > 0; --i)
    if (shared(i)) samples[i - 1].bytes = samples[i].bytes;
  for (size_t i = 1; i < samples.size(); ++i)
    if (!shared(i) && samples[i - 1].start + samples[i - 1].bytes > samples[i].start) return;
  size_t tails_end = next;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (i > 0 && shared(i)) continue;
    tails_end = (tails_end + samples[i].bytes + RUN_OVERSHOOT + 15) / 16 * 16;
  }
  const bool continued = tails_end <= LARGEST_IMAGE_WITH_CONTINUATIONS;
  const std::vector<uint8_t> original = image;
  if (continued) image.resize(std::max(image.size(), tails_end));
  size_t previous_start = SIZE_MAX, previous_new = 0, end = next;
  for (const KeptSample& sample : samples) {
    if (sample.start != previous_start) {
      std::copy_n(original.begin() + long(sample.start), sample.bytes, image.begin() + long(next));
      previous_start = sample.start;
      previous_new = next;
      end = next + sample.bytes;
      if (continued) {
        write_continuation(image, next, sample);
        end += RUN_OVERSHOOT;
      }
      next = (end + 15) / 16 * 16;
    }
    put16(image, sample.header + MEMSEG_LOW, uint16_t(previous_new / 16));
    image[sample.header + MEMSEG_HIGH] = uint8_t(previous_new >> 20);
  }
  image.resize(continued ? end : std::min(image.size(), end));
}

}  // namespace

bool prepare_module(const std::vector<uint8_t>& file, ModuleFile& module, std::string& reason) {
  if (file.size() < HEADER_BYTES || std::memcmp(&file[SIGNATURE], "SCRM", 4) != 0) {
    reason = "not an S3M module (no SCRM signature)";
    return false;
  }
  module.image = file;
  module.notices.clear();
  module.instrument_changes.clear();
  std::vector<uint8_t>& image = module.image;
  uint16_t format = get16(image, FILE_FORMAT);
  bool is_signed = format == FORMAT_SIGNED;
  size_t order_count = get16(image, ORDER_COUNT);
  size_t instrument_count = get16(image, INSTRUMENT_COUNT);
  bool adlib = false, packed = false, long_samples = false;
  std::vector<KeptSample> kept;
  for (size_t i = 0; i < instrument_count; ++i) {
    size_t pointer_at = ORDER_LIST + order_count + 2 * i;
    if (pointer_at + 2 > image.size()) break;  // the player refuses the tables; it says so
    std::string& changes = module.instrument_changes.emplace_back();
    size_t header = size_t(get16(image, pointer_at)) * 16;
    if (header + instrument::BYTES > image.size()) {
      changes = "header past the end of the file";
      continue;
    }
    uint8_t type = image[header + TYPE];
    if (type != TYPE_SAMPLE) {
      adlib = adlib || type >= TYPE_FIRST_ADLIB;
      if (type >= TYPE_FIRST_ADLIB) changes = "AdLib instrument: silent";
      make_silent(image, header);
      continue;
    }
    if (image[header + PACKING] != 0) {
      packed = true;
      changes = "packed sample: silent";
      make_silent(image, header);
      continue;
    }
    uint8_t flags = image[header + FLAGS];
    bool wide = flags & FLAG_16BIT, stereo = flags & FLAG_STEREO;
    size_t start = ((size_t(image[header + MEMSEG_HIGH]) << 16) | get16(image, header + MEMSEG_LOW)) * 16;
    uint32_t frames = get32(image, header + LENGTH);
    size_t bytes_per_frame = (wide ? 2 : 1) * (stereo ? 2 : 1);
    if (frames == 0 || start >= image.size()) {
      if (frames != 0) changes = "sample past the end of the file: silent";
      make_silent(image, header);
      continue;
    }
    // A file cut short keeps what it has of the sample.
    uint32_t in_file = uint32_t(std::min<size_t>(frames, (image.size() - start) / bytes_per_frame));
    std::vector<std::string> done;
    if (is_signed) done.push_back("signed to unsigned");
    if (wide) done.push_back("16-bit to 8-bit");
    if (stereo) done.push_back("stereo to mono");
    if (in_file < frames) done.push_back("cut where the file ends");
    frames = in_file;
    if (wide || stereo || is_signed) convert_sample(image, start, frames, wide, stereo, is_signed);
    image[header + FLAGS] = uint8_t(flags & ~(FLAG_16BIT | FLAG_STEREO));
    if (frames > PLAYER_MAX_SAMPLE || get32(image, header + LOOP_END) > PLAYER_MAX_SAMPLE) {
      long_samples = true;
      done.push_back("cut at 64 KB");
    }
    for (const std::string& change : done) changes += (changes.empty() ? "" : ", ") + change;
    put32(image, header + LENGTH, std::min(frames, PLAYER_MAX_SAMPLE));
    put32(image, header + LOOP_BEGIN, std::min(get32(image, header + LOOP_BEGIN), PLAYER_MAX_SAMPLE));
    put32(image, header + LOOP_END, std::min(get32(image, header + LOOP_END), PLAYER_MAX_SAMPLE));
    put32(image, header + C2SPD, std::min(get32(image, header + C2SPD), uint32_t(0xFFFF)));
    KeptSample sample{header, start, std::min(frames, PLAYER_MAX_SAMPLE)};
    if (image[header + FLAGS] & FLAG_LOOPED) {
      sample.loop_begin = get32(image, header + LOOP_BEGIN);
      sample.loop_end = get32(image, header + LOOP_END);
    }
    kept.push_back(sample);
  }
  pack_samples(image, kept);
  put16(image, FILE_FORMAT, FORMAT_UNSIGNED);
  if (adlib) module.notices.push_back("AdLib instruments are silent");
  if (packed) module.notices.push_back("packed samples are silent");
  if (long_samples) module.notices.push_back("samples longer than 64 KB are cut at 64 KB");
  return true;
}

namespace {

std::string cannot_read() { return std::string("cannot read it (") + std::strerror(errno) + ")"; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool read_file_bytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
  // Opened without waiting, so that a pipe with no writer cannot hold the program; what it is
  // is asked of the open file, so nothing can change it in between.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    reason = cannot_read();
    return false;
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) {
    reason = cannot_read();
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    reason = "is a directory, not a module";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "is not a regular file (a device, a pipe or a socket), not a module";
    return false;
  }
  std::string too_large = "too large for a module (more than " + std::to_string(MODULE_FILE_LIMIT >> 20) + " MiB)";
  if (uint64_t(status.st_size) > MODULE_FILE_LIMIT) {
    reason = too_large;
    return false;
  }
  // A file may still grow while it is read: no more than one byte past the limit is read.
  bytes.assign(size_t(status.st_size) + 1, 0);
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      reason = cannot_read();
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
    if (got == bytes.size() && got <= MODULE_FILE_LIMIT) bytes.resize(std::min(2 * got, MODULE_FILE_LIMIT + 1));
  }
  bytes.resize(got);
  if (got > MODULE_FILE_LIMIT) {
    reason = too_large;
    return false;
  }
  return true;
}

bool read_module_file(const std::string& path, ModuleFile& module, std::string& reason) {
  std::vector<uint8_t> file;
  return read_file_bytes(path, file, reason) && prepare_module(file, module, reason);
}

}  // namespace host
