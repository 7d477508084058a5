/*
 * Fills closed standard descriptors with /dev/null, ignores SIGPIPE, and checks on request that
 * stdout took what was written.
 */
#include "host/session/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

void settle_standard_streams() {
  // Goes upwards, so no lower number is free when one is opened.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one.
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  signal(SIGPIPE, SIG_IGN);
}

bool standard_output_written(const char* program) {
  // The flush catches bytes still buffered, ferror() a write that failed earlier.
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  if (!ok) fprintf(stderr, "%s: cannot write the standard output: %s\n", program, std::strerror(errno));
  return ok;
}

}  // namespace host
