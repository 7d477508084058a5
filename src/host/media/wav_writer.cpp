#include "host/media/wav_writer.h"

#include <algorithm>

namespace host {

namespace {

void put_u32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
void put_u16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

constexpr size_t HEADER_BYTES = 44;
constexpr uint32_t RIFF_SIZE_AT = 4, DATA_SIZE_AT = 40;
constexpr uint32_t SIZE_AFTER_RIFF = 36;  // bytes of the RIFF chunk before the samples
// The RIFF size counts the data and 36 bytes more in 32 bits; streams say "unknown" with all ones.
constexpr uint64_t MOST_DATA_BYTES = 0xFFFFFFFFull - SIZE_AFTER_RIFF;
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFFu;

void put_sizes(uint8_t* riff_size, uint8_t* data_size, uint32_t data) {
  put_u32(riff_size, data == UNKNOWN_SIZE ? UNKNOWN_SIZE : data + SIZE_AFTER_RIFF);
  put_u32(data_size, data);
}

void fill_header(uint8_t* header, int rate_hz, int channels, uint32_t data) {
  std::copy_n("RIFF", 4, header);
  std::copy_n("WAVEfmt ", 8, header + 8);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);  // PCM
  put_u16(header + 22, uint16_t(channels));
  put_u32(header + 24, uint32_t(rate_hz));
  put_u32(header + 28, uint32_t(rate_hz * channels * 2));
  put_u16(header + 32, uint16_t(channels * 2));
  put_u16(header + 34, 16);
  std::copy_n("data", 4, header + 36);
  put_sizes(header + RIFF_SIZE_AT, header + DATA_SIZE_AT, data);
}

}  // namespace

bool WavWriter::open(const std::string& path, int rate_hz, int channels) {
  channels_ = channels;
  data_bytes_ = 0;
  error_.clear();
  if (!file_.open(path)) return false;
  uint8_t header[HEADER_BYTES];
  fill_header(header, rate_hz, channels, file_.streams() ? UNKNOWN_SIZE : 0);
  return file_.write(header, HEADER_BYTES);
}

void WavWriter::write(const int16_t* samples, size_t count) {
  if (!file_.is_open() || failed() || count == 0) return;
  uint64_t frame_bytes = 2 * uint64_t(channels_);
  uint64_t room = (MOST_DATA_BYTES - data_bytes_) / frame_bytes * frame_bytes;
  uint64_t bytes = std::min<uint64_t>(uint64_t(count) * 2, room);
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes / 2; ++i) put_u16(&out[i * 2], uint16_t(samples[i]));
  if (file_.write(out.data(), out.size())) data_bytes_ += bytes;
  if (bytes < uint64_t(count) * 2) error_ = file_.path() + " reached the 4 GiB a WAV file can hold; it ends there";
}

bool WavWriter::close() {
  if (!file_.is_open()) return !failed();
  if (file_.streams()) return file_.finish() && error_.empty();
  // After a failed write the file ends with the last whole frame the disk took.
  file_.flush();
  std::string write_error = file_.failed() ? file_.forgo_unwritten() : "";
  uint64_t frame_bytes = 2 * uint64_t(channels_);
  uint64_t on_disk = file_.bytes_on_disk();
  if (on_disk < HEADER_BYTES) {
    file_.abandon();
    if (error_.empty()) error_ = write_error;
    return false;
  }
  uint64_t held = std::min(data_bytes_, (on_disk - HEADER_BYTES) / frame_bytes * frame_bytes);
  uint8_t sizes[8];
  put_sizes(sizes, sizes + 4, uint32_t(held));
  bool finished =
      file_.overwrite(RIFF_SIZE_AT, sizes, 4) && file_.overwrite(DATA_SIZE_AT, sizes + 4, 4) && file_.finish();
  if (!finished) file_.abandon();
  if (error_.empty()) error_ = write_error;
  return finished && error_.empty();
}

}  // namespace host
