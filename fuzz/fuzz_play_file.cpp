// libFuzzer target: korvadin-play's own file pipeline on inputs up to megabytes, as a file on
// disk: reading it, checking and converting it (signed, 16-bit, stereo and long samples), the
// packing into the player's image, the song's length and the --info description; and the
// show's judgement of the same bytes as its song. A refusal with a reason is a normal outcome.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/play/module_file.h"
#include "host/play/module_info.h"
#include "host/play/options.h"
#include "host/show/song_check.h"
#include "support/scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file for the whole run, rewritten for each input.
  static testing_support::ScratchDirectory directory;
  if (directory.path().empty()) std::abort();
  directory.write("input.s3m", std::vector<uint8_t>(data, data + size));
  std::string path = directory.file("input.s3m");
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
