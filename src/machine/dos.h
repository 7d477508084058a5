// The DOS services the program uses (int 21h): console output, files in the program's current
// directory (a host directory, which may also show a read-only folder of data files), the memory
// arena of conventional memory (the 640 KB below A000h, or 736 KB where the machine has it), and
// process end. File names are bare DOS names: anything with a path, a drive or a wildcard is not
// found.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc.h"

namespace machine {

class Machine;

class Dos {
 public:
  static constexpr uint16_t PSP_SEGMENT = 0x0800;   // where the program is loaded
  static constexpr uint16_t CODE_SEGMENT = 0x0810;  // the program's code follows its PSP

  enum Error : uint16_t {
    FILE_NOT_FOUND = 2,
    TOO_MANY_OPEN_FILES = 4,
    ACCESS_DENIED = 5,
    INVALID_HANDLE = 6,
    ARENA_DESTROYED = 7,
    INSUFFICIENT_MEMORY = 8,
    INVALID_BLOCK = 9,
    INVALID_FUNCTION = 1,
  };

  // `data_directory` (may be empty): files the directory shows beside its own, read-only; what
  // the program creates always goes into `directory`, so an installed show's shared files stay
  // untouched.
  Dos(Machine& machine, std::string directory, std::string data_directory = "");
  ~Dos();

  // The host path of a bare DOS file name in the current directory (or in the data directory
  // when only that has it), or "" when the name is not a plain file name.
  std::string host_path(const std::string& dos_name) const;
  // Opens a bare DOS file name of the current directory as fopen() would with `mode` ("rb",
  // "r+b" or "w+b"), but never through a link that leads out of the directory: what the
  // program reads and creates stays beneath it (a link is followed when it leads, by a relative
  // path, to a file inside). Null when the name is not a plain file name,
  // or when the file cannot be opened (errno says why; EXDEV or ELOOP for a link out). A file
  // the program has created and not yet got onto the host reads as the program wrote it.
  FILE* open_host_file(const std::string& dos_name, const char* mode) const;
  uint16_t largest_free_block() const;

  // Called after every write to a file, with the DOS name it was opened by: a front end that
  // follows what the program saves (the setup's answers) looks at the file here.
  std::function<void(const std::string& dos_name)> on_file_written;
  // Called when a file the program creates cannot be kept on the host, with why: DOS still gives
  // the program its file (in memory), so a front end can follow what the program wrote there.
  std::function<void(const std::string& dos_name, const std::string& why)> on_file_not_saved;
  // Makes a file of the directory invisible to opens until the program creates it anew, as if
  // it were not there: the way to let the program ask again what it once saved.
  void hide_file(const std::string& dos_name);

 private:
  struct Block {
    uint16_t segment;  // first paragraph of the block (after its arena header)
    uint16_t paragraphs;
    bool used;
  };

  // Where a bare name is: the folder that has it (the directory first) and its spelling there.
  struct Place {
    const std::string* folder = nullptr;  // null: not a plain file name
    std::string leaf;
  };
  Place find(const std::string& dos_name) const;

  void service(Registers& r);
  void output(const char* bytes, size_t count);
  std::string read_name(uint16_t segment, uint16_t offset);
  int file_slot(uint16_t handle);
  void fail(Registers& r, Error error);

  void open_file(Registers& r, bool create);
  void read_file(Registers& r);
  void write_file(Registers& r);
  void seek_file(Registers& r);
  void close_file(Registers& r);
  void allocate(Registers& r);
  void resize(Registers& r);
  void release(Registers& r);
  void merge_free_blocks();

  Machine& machine_;
  std::string directory_;
  std::string data_directory_;
  // A file the program created: written under a temporary name beside its own (or, when the
  // host refuses it, in memory), and given its name once a write has put it whole on the disk.
  struct Creation {
    std::string path;       // the host path the file takes; empty once it has taken it
    std::string temporary;  // where it is meanwhile; empty in memory
    std::vector<uint8_t> memory;
  };
  FILE* create_host_file(const std::string& dos_name, Creation& creation);
  void publish(size_t slot);

  std::vector<FILE*> files_;             // index = handle - FIRST_FILE_HANDLE
  std::vector<std::string> file_names_;  // the DOS name each open file was opened by
  std::vector<Creation> creations_;      // per slot
  std::vector<std::string> hidden_;      // lower-case names that opens do not find
  std::vector<Block> arena_;
};

}  // namespace machine
