// The calls that put bytes into host files - write, flush, seek, close, rename - for every
// writer of the program (the DOS file services, WAV, PNG, video and trace files). They go
// through one replaceable set so that a test can make any one of them fail, as a full disk or a
// failing device would, and see what each writer leaves behind.
#pragma once

#include <cstdint>
#include <cstdio>

namespace machine {

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // As fwrite, fflush, fseeko, fclose and rename: a short count, or non-zero, is a failure (errno
  // says why).
  virtual size_t write(FILE* file, const void* bytes, size_t count);
  virtual int flush(FILE* file);
  virtual int seek(FILE* file, int64_t offset, int whence);
  virtual int close(FILE* file);
  virtual int rename(const char* from, const char* to);
};

// The calls in use: the real ones unless a test put others in place.
HostFiles& host_files();
// Puts `calls` in place (nullptr: the real ones again); the caller keeps them alive meanwhile.
void use_host_files(HostFiles* calls);

}  // namespace machine
