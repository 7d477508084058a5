// libFuzzer target: korvadin-play's own file pipeline on inputs up to megabytes, as a file on
// disk: reading it, checking and converting it (signed, 16-bit, stereo and long samples), the
// packing into the player's image, the song's length and the --info description; and the
// show's judgement of the same bytes as its song. A refusal with a reason is a normal outcome.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/play/module_file.h"
#include "host/play/module_info.h"
#include "host/play/options.h"
#include "host/show/song_check.h"

namespace {

namespace fs = std::filesystem;

// One file for the whole run, rewritten for each input.
class InputFile {
 public:
  InputFile() {
    std::string pattern = (fs::temp_directory_path() / "korvadin-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    directory_ = pattern;
  }
  ~InputFile() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string write(const uint8_t* bytes, size_t size) const {
    std::string path = (directory_ / "input.s3m").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    return path;
  }

 private:
  fs::path directory_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  std::string path = input.write(data, size);
  std::vector<uint8_t> file;
  std::string reason;
  if (!host::read_file_bytes(path, file, reason)) return 0;
  (void)host::why_song_cannot_play(file);
  host::ModuleFile module;
  if (!host::read_module_file(path, module, reason)) return 0;
  host::PlayOptions options;
  (void)host::describe_module(path, file, module, options);
  return 0;
}
