/*
 * Forwards file calls to the C library and hands out the set in use through one process-wide
 * pointer.
 */
#include "machine/host_files.h"

#include <sys/types.h>

namespace machine {

size_t HostFiles::write(FILE* file, const void* bytes, size_t count) { return fwrite(bytes, 1, count, file); }
int HostFiles::flush(FILE* file) { return fflush(file); }
int HostFiles::seek(FILE* file, int64_t offset, int whence) { return fseeko(file, off_t(offset), whence); }
int HostFiles::close(FILE* file) { return fclose(file); }
// The leading :: reaches the C library's function; without it the call would find this member and
// recurse forever.
int HostFiles::rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {
HostFiles real_calls;
HostFiles* calls_in_use = &real_calls;
}  // namespace

HostFiles& host_files() { return *calls_in_use; }
void use_host_files(HostFiles* calls) { calls_in_use = calls ? calls : &real_calls; }

}  // namespace machine
