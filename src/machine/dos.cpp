#include "machine/dos.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(SYS_openat2) && !defined(__EMSCRIPTEN__)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "machine/bios.h"
#include "machine/host_files.h"
#include "machine/machine.h"

namespace machine {

namespace {
constexpr uint16_t FIRST_FILE_HANDLE = 5;  // 0..4 are the standard devices
constexpr size_t MAX_OPEN_FILES = 15;
constexpr size_t MAX_NAME = 128;

const char BOOT_SCREEN[] = "\r\nC:\\>cd korvadin\r\n\r\nC:\\KORVADIN>korvadin\r\n";
}  // namespace

Dos::Dos(Machine& machine, std::string directory, std::string data_directory)
    : machine_(machine), directory_(std::move(directory)), data_directory_(std::move(data_directory)) {
  Pc& pc = machine_.pc;
  pc.set_vector(0x21, pc.install_routine(0x00C0, [this](Registers& r) { service(r); }));
  // The program was started from the prompt and owns all memory from its PSP up, as DOS gives it.
  arena_.push_back(Block{PSP_SEGMENT, uint16_t(machine_.config.memory_top_segment - PSP_SEGMENT), true});
  for (const char* c = BOOT_SCREEN; *c; ++c) machine_.bios->teletype(uint8_t(*c));
}

Dos::~Dos() {
  // The program's end closes its files; one never got whole onto the disk is not kept.
  for (size_t slot = 0; slot < files_.size(); ++slot) {
    if (!files_[slot]) continue;
    host_files().close(files_[slot]);
    if (!creations_[slot].temporary.empty()) unlink(creations_[slot].temporary.c_str());
  }
}

namespace {
std::string lower_case(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}
}  // namespace

void Dos::hide_file(const std::string& dos_name) { hidden_.push_back(lower_case(dos_name)); }

Dos::Place Dos::find(const std::string& dos_name) const {
  if (dos_name.empty() || dos_name.size() > 12) return {};
  for (char c : dos_name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x21 || std::strchr("/\\:*?\"<>|", c)) return {};
  }
  if (dos_name == "." || dos_name == "..") return {};
  // DOS names are case-insensitive: use the host file whose name matches, preferring the exact
  // spelling, then lower case, then upper case.
  std::string lower = lower_case(dos_name), upper = dos_name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  for (const std::string* folder : {&directory_, &data_directory_}) {
    if (folder->empty()) continue;
    for (const std::string& candidate : {dos_name, lower, upper}) {
      struct stat info;
      if (stat((*folder + "/" + candidate).c_str(), &info) == 0) return {folder, candidate};
    }
  }
  return {&directory_, lower};
}

std::string Dos::host_path(const std::string& dos_name) const {
  Place place = find(dos_name);
  return place.folder ? *place.folder + "/" + place.leaf : "";
}

namespace {

// Opens `leaf` in `directory` the way fopen() would with `mode`, resolving every link inside the
// directory: one that leads out of it is refused. Where the kernel cannot resolve beneath a
// directory, no link is followed at the last step.
FILE* open_beneath(const std::string& directory, const std::string& leaf, const char* mode) {
#if defined(__EMSCRIPTEN__)
  // The page's file system holds only what the page put there.
  return fopen((directory + "/" + leaf).c_str(), mode);
#else
  std::string m = mode;
  int flags = m == "rb" ? O_RDONLY : m == "r+b" ? O_RDWR : O_RDWR | O_CREAT | O_TRUNC;
  int folder = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return nullptr;
  int fd = -1;
#if defined(SYS_openat2)
  open_how how{};
  how.flags = uint64_t(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  fd = int(syscall(SYS_openat2, folder, leaf.c_str(), &how, sizeof how));
  if (fd < 0 && errno == ENOSYS)
#endif
    fd = openat(folder, leaf.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
  int saved = errno;
  close(folder);
  errno = saved;
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
#endif
}

}  // namespace

FILE* Dos::open_host_file(const std::string& dos_name, const char* mode) const {
  for (size_t slot = 0; slot < files_.size(); ++slot) {
    const Creation& creation = creations_[slot];
    if (!files_[slot] || creation.path.empty() || lower_case(file_names_[slot]) != lower_case(dos_name)) continue;
    if (!creation.temporary.empty()) return fopen(creation.temporary.c_str(), "rb");
    // In memory: a reader of its own, which does not move the program's position.
    return fopen(("/proc/self/fd/" + std::to_string(fileno(files_[slot]))).c_str(), "rb");
  }
  Place place = find(dos_name);
  if (!place.folder) return nullptr;
  if (place.folder == &data_directory_ && std::strcmp(mode, "rb") != 0) {
    // The data files are read-only; creating one makes the program's own copy in its directory.
    if (std::strcmp(mode, "w+b") == 0) return open_beneath(directory_, place.leaf, mode);
    errno = EROFS;
    return nullptr;
  }
  return open_beneath(*place.folder, place.leaf, mode);
}

void Dos::fail(Registers& r, Error error) {
  r.carry = true;
  r.ax = error;
}

std::string Dos::read_name(uint16_t segment, uint16_t offset) {
  std::string name;
  for (size_t i = 0; i < MAX_NAME; ++i) {
    uint8_t c = machine_.pc.read8(FarPtr{segment, uint16_t(offset + i)});
    if (!c) break;
    name.push_back(char(c));
  }
  return name;
}

void Dos::output(const char* bytes, size_t count) {
  if (machine_.on_output) machine_.on_output(bytes, count);
  for (size_t i = 0; i < count; ++i) machine_.bios->teletype(uint8_t(bytes[i]));
}

int Dos::file_slot(uint16_t handle) {
  if (handle < FIRST_FILE_HANDLE) return -1;
  size_t slot = handle - FIRST_FILE_HANDLE;
  return slot < files_.size() && files_[slot] ? int(slot) : -1;
}

void Dos::service(Registers& r) {
  // DOS enables interrupts at its entry, so the time a disk transfer takes does not hold off the
  // timer and the sound cards: a service that plays one byte per timer interrupt loses none.
  machine_.interrupt_flag = true;
  r.carry = false;
  switch (r.ah()) {
    case 0x02: {
      char c = char(r.dl());
      output(&c, 1);
      break;
    }
    case 0x09: {
      std::string text;
      for (uint16_t offset = r.dx; text.size() < 0x10000; ++offset) {
        char c = char(machine_.pc.read8(FarPtr{r.ds, offset}));
        if (c == '$') break;
        text.push_back(c);
      }
      output(text.data(), text.size());
      break;
    }
    case 0x3C: open_file(r, true); break;
    case 0x3D: open_file(r, false); break;
    case 0x3E: close_file(r); break;
    case 0x3F: read_file(r); break;
    case 0x40: write_file(r); break;
    case 0x42: seek_file(r); break;
    case 0x48: allocate(r); break;
    case 0x49: release(r); break;
    case 0x4A: resize(r); break;
    case 0x4C: throw ProcessExit{r.al()};
    default: fail(r, INVALID_FUNCTION); break;
  }
}

void Dos::open_file(Registers& r, bool create) {
  std::string name = read_name(r.ds, r.dx);
  std::string path = host_path(name);
  if (path.empty()) return fail(r, FILE_NOT_FOUND);
  auto hidden = std::find(hidden_.begin(), hidden_.end(), lower_case(name));
  if (hidden != hidden_.end()) {
    if (!create) return fail(r, FILE_NOT_FOUND);
    hidden_.erase(hidden);  // created anew: from now on it is the program's own file
  }
  struct stat info;
  bool exists = stat(path.c_str(), &info) == 0;
  FILE* file = nullptr;
  Creation creation;
  if (create) {
    file = create_host_file(name, creation);
    if (!file) return fail(r, ACCESS_DENIED);
  } else {
    if (exists && !S_ISREG(info.st_mode)) return fail(r, ACCESS_DENIED);
    uint8_t access = r.al() & 7;
    if (!exists) return fail(r, FILE_NOT_FOUND);
    if (access != 0 && !(info.st_mode & S_IWUSR)) return fail(r, ACCESS_DENIED);
    file = open_host_file(name, access == 0 ? "rb" : "r+b");
    // A link that leads out of the directory is as good as no file.
    if (!file) return fail(r, errno == EXDEV || errno == ELOOP ? FILE_NOT_FOUND : ACCESS_DENIED);
  }
  auto free_slot = std::find(files_.begin(), files_.end(), nullptr);
  if (free_slot == files_.end()) {
    if (files_.size() >= MAX_OPEN_FILES) {
      fclose(file);
      if (!creation.temporary.empty()) unlink(creation.temporary.c_str());
      return fail(r, TOO_MANY_OPEN_FILES);
    }
    free_slot = files_.insert(files_.end(), nullptr);
    file_names_.emplace_back();
    creations_.emplace_back();
  }
  *free_slot = file;
  file_names_[size_t(free_slot - files_.begin())] = name;
  creations_[size_t(free_slot - files_.begin())] = std::move(creation);
  r.ax = uint16_t(FIRST_FILE_HANDLE + (free_slot - files_.begin()));
  machine_.run_for(MILLISECOND);  // a directory lookup
}

void Dos::close_file(Registers& r) {
  int slot = file_slot(r.bx);
  if (slot < 0) return fail(r, INVALID_HANDLE);
  Creation& creation = creations_[size_t(slot)];
  bool closed = host_files().close(files_[size_t(slot)]) == 0;
  int saved = errno;
  files_[size_t(slot)] = nullptr;
  if (!creation.temporary.empty()) unlink(creation.temporary.c_str());
  bool kept = creation.path.empty();  // a created file not yet whole on the disk is lost here
  if (!closed && on_file_not_saved) on_file_not_saved(file_names_[size_t(slot)], std::strerror(saved));
  creation = Creation{};
  if (!closed || !kept) fail(r, ACCESS_DENIED);
}

namespace {
// A name beside `path` that nothing else uses: ".NAME.XXXXXX".
std::string temporary_pattern(const std::string& path) {
  size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
}
}  // namespace

FILE* Dos::create_host_file(const std::string& dos_name, Creation& creation) {
  // What the program creates always goes into its own directory, even over a name that only the
  // read-only data folder has.
  Place place = find(dos_name);
  if (!place.folder) return nullptr;
  std::string path = directory_ + "/" + place.leaf;
  // Why the host cannot keep the file, if it cannot: then the program's file lives in memory.
  std::string why;
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    why = "a directory or device has its name";
  } else if (lstat(path.c_str(), &info) == 0) {
    // An existing name is created through, as a link inside the directory is followed.
    if (FILE* probe = open_host_file(dos_name, "rb")) {
      fclose(probe);
      char real[PATH_MAX];
      if (realpath(path.c_str(), real)) path = real;
      // A read-only file cannot be replaced, whoever runs the machine.
      if (stat(path.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR)) why = "it is read-only";
    } else {
      if (errno == EXDEV || errno == ELOOP)
        why = "it is a link that leads out of the directory";
      else if (errno != ENOENT)  // a link inside to no file yet is created as a file
        why = std::strerror(errno);
    }
  }
  int fd = -1;
  if (why.empty()) {
    std::string pattern = temporary_pattern(path);
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
      creation.temporary = pattern;
    else
      why = std::strerror(errno);
  }
  if (fd >= 0) {
    fchmod(fd, 0644);
  } else {
#if !defined(__EMSCRIPTEN__)
    // The program still gets its file, for this run: in memory.
    fd = memfd_create(dos_name.c_str(), MFD_CLOEXEC);
#endif
    if (fd < 0) return nullptr;
    if (on_file_not_saved) on_file_not_saved(dos_name, why);
  }
  FILE* file = fdopen(fd, "w+b");
  if (!file) {
    close(fd);
    if (!creation.temporary.empty()) unlink(creation.temporary.c_str());
    creation = Creation{};
    return nullptr;
  }
  setvbuf(file, nullptr, _IONBF, 0);  // every write reaches the disk, or says how far it got
  creation.path = path;
  return file;
}

// The created file takes its name: from now on it is an ordinary file of the directory.
void Dos::publish(size_t slot) {
  Creation& creation = creations_[slot];
  if (creation.temporary.empty()) return;  // in memory: it stays there
  if (host_files().rename(creation.temporary.c_str(), creation.path.c_str()) != 0) {
    if (on_file_not_saved) on_file_not_saved(file_names_[slot], std::strerror(errno));
    return;
  }
  creation = Creation{};
}

void Dos::read_file(Registers& r) {
  int slot = file_slot(r.bx);
  if (slot < 0) return fail(r, r.bx == 0 ? ACCESS_DENIED : INVALID_HANDLE);
  std::vector<uint8_t> buffer(r.cx);
  size_t got = fread(buffer.data(), 1, buffer.size(), files_[size_t(slot)]);
  machine_.run_for(Time(got) * DISK_BYTE_COST);
  for (size_t i = 0; i < got; ++i) machine_.pc.write8(FarPtr{r.ds, uint16_t(r.dx + i)}, buffer[i]);
  r.ax = uint16_t(got);
}

void Dos::write_file(Registers& r) {
  std::vector<uint8_t> buffer(r.cx);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = machine_.pc.read8(FarPtr{r.ds, uint16_t(r.dx + i)});
  if (r.bx == 1 || r.bx == 2) {
    output(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    r.ax = r.cx;
    return;
  }
  int slot = file_slot(r.bx);
  if (slot < 0) return fail(r, INVALID_HANDLE);
  FILE* file = files_[size_t(slot)];
  // As DOS does on a full disk: fewer bytes written than asked, and no error.
  size_t written = buffer.empty() ? 0 : host_files().write(file, buffer.data(), buffer.size());
  int saved = errno;
  if (host_files().flush(file) != 0) {
    saved = errno;
    written = 0;
  }
  machine_.run_for(Time(written) * DISK_BYTE_COST);
  r.ax = uint16_t(written);
  Creation& creation = creations_[size_t(slot)];
  if (!creation.path.empty()) {
    if (written == buffer.size())
      publish(size_t(slot));
    else if (on_file_not_saved)
      on_file_not_saved(file_names_[size_t(slot)], std::strerror(saved ? saved : ENOSPC));
  }
  if (on_file_written) on_file_written(file_names_[size_t(slot)]);
}

void Dos::seek_file(Registers& r) {
  int slot = file_slot(r.bx);
  if (slot < 0) return fail(r, INVALID_HANDLE);
  FILE* file = files_[size_t(slot)];
  int32_t offset = int32_t((uint32_t(r.cx) << 16) | r.dx);
  int whence = r.al() == 0 ? SEEK_SET : r.al() == 1 ? SEEK_CUR : r.al() == 2 ? SEEK_END : -1;
  if (whence < 0) return fail(r, INVALID_FUNCTION);
  if (fseek(file, whence == SEEK_SET ? long(uint32_t(offset)) : long(offset), whence) != 0)
    return fail(r, INVALID_FUNCTION);
  long position = ftell(file);
  r.ax = uint16_t(position);
  r.dx = uint16_t(uint32_t(position) >> 16);
}

uint16_t Dos::largest_free_block() const {
  uint16_t largest = 0;
  for (const Block& block : arena_)
    if (!block.used) largest = std::max(largest, block.paragraphs);
  return largest;
}

void Dos::allocate(Registers& r) {
  for (size_t i = 0; i < arena_.size(); ++i) {
    Block& block = arena_[i];
    if (block.used || block.paragraphs < r.bx) continue;
    // The block's header takes one paragraph of what is left behind it.
    if (block.paragraphs > r.bx + 1u) {
      Block rest{uint16_t(block.segment + r.bx + 1), uint16_t(block.paragraphs - r.bx - 1), false};
      block.paragraphs = r.bx;
      arena_.insert(arena_.begin() + long(i) + 1, rest);
    }
    arena_[i].used = true;
    r.ax = arena_[i].segment;
    return;
  }
  fail(r, INSUFFICIENT_MEMORY);
  r.bx = largest_free_block();
}

void Dos::resize(Registers& r) {
  auto it = std::find_if(arena_.begin(), arena_.end(), [&](const Block& b) { return b.segment == r.es && b.used; });
  if (it == arena_.end()) return fail(r, INVALID_BLOCK);
  size_t i = size_t(it - arena_.begin());
  uint32_t available = arena_[i].paragraphs;
  bool next_free = i + 1 < arena_.size() && !arena_[i + 1].used;
  if (next_free) available += 1u + arena_[i + 1].paragraphs;
  if (r.bx > available) {
    fail(r, INSUFFICIENT_MEMORY);
    r.bx = uint16_t(available);
    return;
  }
  if (next_free) arena_.erase(arena_.begin() + long(i) + 1);
  arena_[i].paragraphs = r.bx;
  if (available > r.bx + 1u)
    arena_.insert(arena_.begin() + long(i) + 1,
                  Block{uint16_t(arena_[i].segment + r.bx + 1), uint16_t(available - r.bx - 1), false});
  else
    arena_[i].paragraphs = uint16_t(available);
}

void Dos::release(Registers& r) {
  auto it = std::find_if(arena_.begin(), arena_.end(), [&](const Block& b) { return b.segment == r.es && b.used; });
  if (it == arena_.end()) return fail(r, INVALID_BLOCK);
  it->used = false;
  merge_free_blocks();
}

void Dos::merge_free_blocks() {
  for (size_t i = 0; i + 1 < arena_.size();) {
    if (!arena_[i].used && !arena_[i + 1].used) {
      arena_[i].paragraphs = uint16_t(arena_[i].paragraphs + 1 + arena_[i + 1].paragraphs);
      arena_.erase(arena_.begin() + long(i) + 1);
    } else {
      ++i;
    }
  }
}

}  // namespace machine
