#include "host/session/first_free_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {
constexpr int MOST_NUMBERS = 1000;  // three digits
}

std::string create_first_free(const std::string& prefix, const std::string& extension, std::string& error,
                              const std::string& directory) {
  for (int number = 0; number < MOST_NUMBERS; ++number) {
    char name[16];
    snprintf(name, sizeof name, "-%03d.", number);
    std::string path = (directory.empty() ? "" : directory + "/") + prefix + name + extension;
    // O_EXCL: the name is ours only if this call made it; taking it is the test, with no gap
    // between looking and creating.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (::close(fd) != 0) {
        error = path + ": " + strerror(errno);
        ::unlink(path.c_str());
        return "";
      }
      return path;
    }
    if (errno != EEXIST) {
      error = path + ": " + strerror(errno);
      return "";
    }
  }
  error = "every name from " + prefix + "-000." + extension + " to " + prefix + "-999." + extension + " is taken";
  return "";
}

}  // namespace host
