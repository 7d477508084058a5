// A WAV file reaches the 4 GiB its 32-bit sizes can hold: it ends there with an error, its
// sizes true, never wrapped round. The disk is a double that keeps the header and counts the
// rest, so the test needs no 4 GiB of space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/media/wav_writer.h"
#include "machine/host_files.h"
#include "support/scratch_directory.h"

namespace {

// Writes the header's bytes for real and leaves a hole for the rest, so that the file is as
// long as what was written but takes no room.
class HeaderOnlyDisk : public machine::HostFiles {
 public:
  HeaderOnlyDisk() { machine::use_host_files(this); }
  ~HeaderOnlyDisk() override { machine::use_host_files(nullptr); }
  size_t write(FILE* file, const void* bytes, size_t count) override {
    off_t at = ftello(file);
    size_t real = at < 44 ? std::min<size_t>(count, size_t(44 - at)) : 0;
    size_t put = real ? HostFiles::write(file, bytes, real) : 0;
    if (put != real) return put;
    off_t end = at + off_t(count);
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return 0;
    if (end > info.st_size && ftruncate(fileno(file), end) != 0) return put;
    fseeko(file, end, SEEK_SET);
    return count;
  }
};

TEST(WavLimit, AFileEndsAtFourGibibytesWithItsSizesTrue) {
  testing_support::ScratchDirectory dir;
  std::string error;
  bool closed;
  {
    HeaderOnlyDisk disk;
    host::WavWriter wav;
    ASSERT_TRUE(wav.open(dir.file("long.wav"), 44100, 2));
    std::vector<int16_t> block(1 << 22, 1000);  // 8 MiB
    for (int i = 0; i < 520 && !wav.failed(); ++i) wav.write(block);
    EXPECT_TRUE(wav.failed());
    closed = wav.close();
    error = wav.error();
  }
  EXPECT_FALSE(closed);
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
  std::vector<uint8_t> header(44);
  std::ifstream(dir.file("long.wav"), std::ios::binary).read(reinterpret_cast<char*>(header.data()), 44);
  auto u32 = [&](size_t at) {
    return uint32_t(header[at] | (header[at + 1] << 8) | (header[at + 2] << 16) | (uint32_t(header[at + 3]) << 24));
  };
  uint32_t data = u32(40);
  EXPECT_EQ(data % 4, 0u);
  EXPECT_GT(data, 0xFFFFFFFFu - 36 - 4);             // the whole of what the format holds, to the last frame
  EXPECT_EQ(uint64_t(u32(4)), uint64_t(data) + 36);  // not wrapped round
  EXPECT_EQ(std::filesystem::file_size(dir.file("long.wav")), uint64_t(data) + 44);
}

}  // namespace
