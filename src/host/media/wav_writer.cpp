/*
 * Streams 16-bit samples into a WAV file whose length is unknown until the end. open() writes a
 * header with no sound counted yet, write() appends samples and adds up their bytes, and close()
 * goes back to put the final sizes in. A failed write is remembered and reported by close().
 */
#include "host/media/wav_writer.h"

#include <algorithm>
#include <bit>

namespace host {

namespace {

// Lowest byte first on every host, as RIFF wants: 0x12345678 becomes 78 56 34 12.
void put_u32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void put_u16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

constexpr size_t HEADER_BYTES = 44;
constexpr size_t WRITE_BUFFER_BYTES = 1 << 18;

void fill_header(uint8_t* header, int rate_hz, int channels, uint64_t data_bytes) {
  uint32_t data = uint32_t(data_bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : data_bytes);
  std::copy_n("RIFF", 4, header);
  put_u32(header + 4, data + 36);
  std::copy_n("WAVEfmt ", 8, header + 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);  // PCM
  put_u16(header + 22, uint16_t(channels));
  put_u32(header + 24, uint32_t(rate_hz));
  // Bytes per second, then bytes per frame: 44100 Hz in stereo gives 176400 and 4.
  put_u32(header + 28, uint32_t(rate_hz * channels * 2));
  put_u16(header + 32, uint16_t(channels * 2));
  put_u16(header + 34, 16);
  std::copy_n("data", 4, header + 36);
  put_u32(header + 40, data);
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, int rate_hz, int channels) {
  close();
  file_ = fopen(path.c_str(), "wb");
  if (!file_) return false;
  // A long render makes few system calls. The buffer is given: glibc takes no size from
  // setvbuf without one, and writes a page at a time.
  buffer_.resize(WRITE_BUFFER_BYTES);
  // Must come before the first write to the stream, so it stays ahead of the header.
  setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  channels_ = channels;
  data_bytes_ = 0;
  failed_ = false;
  uint8_t header[HEADER_BYTES];
  fill_header(header, rate_hz, channels, 0);
  // The rate is kept in the header; close() rewrites only the two sizes.
  failed_ = fwrite(header, 1, HEADER_BYTES, file_) != HEADER_BYTES;
  return !failed_;
}

// Counts single samples, not frames: one stereo frame is a count of 2 and adds 4 bytes.
void WavWriter::write(const int16_t* samples, size_t count) {
  if (!file_ || count == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    if (fwrite(samples, 2, count, file_) != count) failed_ = true;
  } else {
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) put_u16(&bytes[i * 2], uint16_t(samples[i]));
    if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
  data_bytes_ += count * 2;
}

bool WavWriter::close() {
  // A repeated close, such as the destructor's after an explicit one, touches no file.
  if (!file_) return !failed_;
  uint8_t sizes[4];
  uint32_t data = uint32_t(data_bytes_ > 0xFFFFFFF0u ? 0xFFFFFFF0u : data_bytes_);
  put_u32(sizes, data + 36);
  // Offsets 4 and 40 are fill_header()'s size fields: 100 stereo frames put 436 and 400 there.
  fseek(file_, 4, SEEK_SET);
  fwrite(sizes, 1, 4, file_);
  put_u32(sizes, data);
  fseek(file_, 40, SEEK_SET);
  fwrite(sizes, 1, 4, file_);
  if (fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace host
