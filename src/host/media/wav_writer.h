// A 16-bit PCM WAV file written as the sound arrives; the header's sizes are filled in on close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, int rate_hz, int channels);
  void write(const int16_t* samples, size_t count);  // interleaved samples
  void write(const std::vector<int16_t>& samples) { write(samples.data(), samples.size()); }
  bool close();
  bool is_open() const { return file_ != nullptr; }
  uint64_t frames_written() const { return data_bytes_ / (2 * uint64_t(channels_)); }

 private:
  FILE* file_ = nullptr;
  std::vector<char> buffer_;  // the file's stdio buffer, which must outlive it
  int channels_ = 2;
  uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
