// The DOS services the program uses (int 21h): console output, files in the program's current
// directory (a host directory), the memory arena of conventional memory (the 640 KB below A000h,
// or 736 KB where the machine has it), and process end.
// File names are bare DOS names: anything with a path, a drive or a wildcard is not found.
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

  Dos(Machine& machine, std::string directory);
  ~Dos();

  // The host path of a bare DOS file name in the current directory, or "" when the name is not
  // a plain file name.
  std::string host_path(const std::string& dos_name) const;
  // Opens a bare DOS file name of the current directory as fopen() would with `mode` ("rb",
  // "r+b" or "w+b"), but never through a link that leads out of the directory: what the
  // program reads and creates stays beneath it (a link is followed when it leads, by a relative
  // path, to a file inside). Null when the name is not a plain file name,
  // or when the file cannot be opened (errno says why; EXDEV or ELOOP for a link out).
  FILE* open_host_file(const std::string& dos_name, const char* mode) const;
  uint16_t largest_free_block() const;

  // Called after every write to a file, with the DOS name it was opened by: a front end that
  // follows what the program saves (the setup's answers) looks at the file here.
  std::function<void(const std::string& dos_name)> on_file_written;
  // Makes a file of the directory invisible to opens until the program creates it anew, as if
  // it were not there: the way to let the program ask again what it once saved.
  void hide_file(const std::string& dos_name);

 private:
  struct Block {
    uint16_t segment;  // first paragraph of the block (after its arena header)
    uint16_t paragraphs;
    bool used;
  };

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
  std::vector<FILE*> files_;             // index = handle - FIRST_FILE_HANDLE
  std::vector<std::string> file_names_;  // the DOS name each open file was opened by
  std::vector<std::string> hidden_;      // lower-case names that opens do not find
  std::vector<Block> arena_;
};

}  // namespace machine
