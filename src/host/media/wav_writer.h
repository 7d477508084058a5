// A 16-bit PCM WAV file written as the sound arrives. The header's sizes are filled in at the
// end, and always say what the file holds: after a failed write the file ends with the last
// sound the disk took. To a stream (standard output, a pipe) the header says the length is
// unknown, as common tools do, and nothing follows the samples. The format's sizes are 32-bit:
// a file reaches its end at 4 GiB, with an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/output_file.h"

namespace host {

class WavWriter {
 public:
  // False when the file cannot be created; error() says why.
  bool open(const std::string& path, int rate_hz, int channels);
  void write(const int16_t* samples, size_t count);  // interleaved samples
  void write(const std::vector<int16_t>& samples) { write(samples.data(), samples.size()); }
  // Finishes the file; false when anything could not be written (error() says what).
  bool close();
  bool is_open() const { return file_.is_open(); }
  // A write failed or the format is full: the run should end.
  bool failed() const { return !error_.empty() || file_.failed(); }
  std::string error() const { return error_.empty() ? file_.error() : error_; }
  uint64_t frames_written() const { return data_bytes_ / (2 * uint64_t(channels_)); }

 private:
  OutputFile file_;
  int channels_ = 2;
  uint64_t data_bytes_ = 0;  // handed to write()
  std::string error_;
};

}  // namespace host
