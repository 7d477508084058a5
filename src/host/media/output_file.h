// A file a run writes, never seen half-written under its name: the bytes go to a new file
// beside it (".NAME.XXXXXX"), which takes the name only once it is complete, so a failed or
// interrupted run leaves the old file, or none. "-" is the standard output, and a path that
// names a pipe or a device is written as it is: those stream and cannot go back.
//
// Every write, flush, seek, close and rename goes through machine::host_files(), and is checked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/front_panel.h"

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file not finished is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the file cannot be created; error() says why.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  // A write that fails switches the machine off through `panel`: the run ends there.
  void end_run_on_failure(machine::FrontPanel& panel) { panel_ = &panel; }
  // Appends; false once anything failed (what went wrong stays in error()).
  bool write(const void* bytes, size_t count);
  // The bytes the system took so far (those still in the buffer not counted).
  uint64_t bytes_on_disk() const { return on_disk_; }
  // Writes what is buffered; false on a failure.
  bool flush();
  // Writes at `offset` within what was written (a header's sizes; it may reach past the end),
  // then goes on at the end; false on a stream or a failure.
  bool overwrite(uint64_t offset, const void* bytes, size_t count);
  // All the bytes written so far, those in the buffer too.
  uint64_t size() const { return on_disk_ + buffer_.size(); }
  bool streams() const { return streams_; }
  // A stdio stream whose bytes go through write(), for writers that print (closed by finish()).
  FILE* stdio();
  // Flushes and closes, then gives the file its name; false on a failure, and then the name
  // keeps what it had.
  bool finish();
  // Closes and removes what was written, leaving the name as it was.
  void abandon();
  // After a failed write: gives up the bytes not yet on disk and returns what went wrong, so
  // that a writer can finish the file as far as it got (its header true to what it holds).
  std::string forgo_unwritten();
  bool failed() const { return !error_.empty(); }
  // "cannot write PATH: why", and the why alone.
  std::string error() const { return "cannot write " + path_ + ": " + error_; }
  const std::string& reason() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool fail(const std::string& what);
  bool close_file();
  bool write_buffer();

  FILE* file_ = nullptr;
  FILE* stdio_ = nullptr;
  std::string path_;
  std::string temporary_;  // empty when streaming
  bool streams_ = false;
  std::vector<uint8_t> buffer_;
  uint64_t on_disk_ = 0;
  std::string error_;  // why, once anything failed
  machine::FrontPanel* panel_ = nullptr;
};

}  // namespace host
