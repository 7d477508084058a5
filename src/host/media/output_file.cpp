#include "host/media/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "machine/host_files.h"

namespace host {

namespace {

constexpr size_t BUFFER_BYTES = size_t(1) << 18;  // a long render makes few system calls

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a file created by open() would get: 0666 less the umask, read without setting it (other
// threads may be creating files meanwhile).
mode_t file_mode() {
  mode_t mask = 022;
  if (FILE* status = fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned value;
    while (fgets(line, sizeof line, status))
      if (sscanf(line, "Umask: %o", &value) == 1) mask = mode_t(value);
    fclose(status);
  }
  return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  if (panel_) panel_->request_power_off();
  return false;
}

bool OutputFile::open(const std::string& path) {
  abandon();
  path_ = path;
  error_.clear();
  on_disk_ = 0;
  buffer_.clear();
  buffer_.reserve(BUFFER_BYTES);
  int fd = -1;
  struct stat info;
  if (path == "-") {
    streams_ = true;
    fd = dup(STDOUT_FILENO);
  } else if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return fail("it is a directory");
    streams_ = true;  // a pipe or a device: written as it is
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    streams_ = false;
    // The rename would replace a file the user may not write: it stays as it is.
    if (stat(path.c_str(), &info) == 0 && access(path.c_str(), W_OK) != 0) return fail(std::strerror(errno));
    std::string pattern = directory_of(path) + "/." + leaf_of(path) + ".XXXXXX";
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      temporary_ = pattern;
      fchmod(fd, file_mode());
    }
  }
  if (fd < 0) return fail(std::strerror(errno));
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int saved = errno;
    ::close(fd);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return fail(std::strerror(saved));
  }
  setvbuf(file_, nullptr, _IONBF, 0);  // the buffer is ours, so a short write is seen as such
  return true;
}

bool OutputFile::write(const void* bytes, size_t count) {
  if (!file_ || failed()) return false;
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    size_t take = std::min(count, BUFFER_BYTES - buffer_.size());
    buffer_.insert(buffer_.end(), from, from + take);
    from += take;
    count -= take;
    if (buffer_.size() == BUFFER_BYTES && !write_buffer()) return false;
  }
  return true;
}

bool OutputFile::flush() {
  if (!file_ || failed()) return false;
  // The stdio stream's buffer comes through write() into ours first.
  if (stdio_ && fflush(stdio_) != 0) return fail(std::strerror(errno));
  return write_buffer();
}

bool OutputFile::write_buffer() {
  size_t put = buffer_.empty() ? 0 : machine::host_files().write(file_, buffer_.data(), buffer_.size());
  int saved = errno;
  on_disk_ += put;
  bool whole = put == buffer_.size();
  buffer_.erase(buffer_.begin(), buffer_.begin() + long(put));
  if (!whole) return fail(std::strerror(saved ? saved : ENOSPC));
  if (machine::host_files().flush(file_) != 0) return fail(std::strerror(errno));
  return true;
}

bool OutputFile::overwrite(uint64_t offset, const void* bytes, size_t count) {
  if (!file_ || streams_ || !flush()) return false;
  if (machine::host_files().seek(file_, int64_t(offset), SEEK_SET) != 0) return fail(std::strerror(errno));
  size_t put = machine::host_files().write(file_, bytes, count);
  on_disk_ = std::max(on_disk_, offset + put);
  if (put != count) return fail(std::strerror(errno ? errno : ENOSPC));
  if (machine::host_files().seek(file_, 0, SEEK_END) != 0) return fail(std::strerror(errno));
  return true;
}

namespace {
ssize_t stdio_write(void* cookie, const char* bytes, size_t count) {
  return static_cast<OutputFile*>(cookie)->write(bytes, count) ? ssize_t(count) : -1;
}
}  // namespace

FILE* OutputFile::stdio() {
  if (!stdio_ && file_) stdio_ = fopencookie(this, "w", cookie_io_functions_t{nullptr, stdio_write, nullptr, nullptr});
  return stdio_;
}

bool OutputFile::close_file() {
  bool ok = true;
  if (stdio_) {
    // Flushes its buffer into ours; a failure there is already in error_.
    if (fclose(stdio_) != 0) ok = false;
    stdio_ = nullptr;
  }
  if (file_) {
    if (machine::host_files().close(file_) != 0) ok = fail(std::strerror(errno));
    file_ = nullptr;
  }
  return ok;
}

bool OutputFile::finish() {
  if (!file_) return !failed();
  bool flushed = flush();
  // Even a file that failed is closed as far as it got; only a whole one takes the name.
  if (!close_file() || !flushed || failed()) {
    abandon();
    return false;
  }
  if (!temporary_.empty()) {
    if (machine::host_files().rename(temporary_.c_str(), path_.c_str()) != 0) {
      fail(std::strerror(errno));
      abandon();
      return false;
    }
    temporary_.clear();
  }
  return true;
}

std::string OutputFile::forgo_unwritten() {
  buffer_.clear();
  std::string error = this->error();
  error_.clear();
  return error;
}

void OutputFile::abandon() {
  close_file();
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  buffer_.clear();
}

}  // namespace host
