// Reading a module file for korvadin-play: what is not an S3M module is refused with a reason;
// what the player cannot take as it is (signed samples, 16-bit or stereo samples, samples
// longer than 64 KB) is converted in a copy of the image, so that it plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// No S3M module comes near this; a larger file is refused before it is read whole.
constexpr size_t MODULE_FILE_LIMIT = 32 << 20;

struct ModuleFile {
  std::vector<uint8_t> image;        // what the player is given
  std::vector<std::string> notices;  // one line each, for what plays differently (e.g. AdLib)
  // What the conversion did to each instrument, in a few words ("" where nothing).
  std::vector<std::string> instrument_changes;
};

// Checks and converts a file's bytes; false with a one-line reason when it is no usable module.
bool prepare_module(const std::vector<uint8_t>& file, ModuleFile& module, std::string& reason);
// The bytes of a regular file of at most MODULE_FILE_LIMIT bytes; false with a one-line reason
// for anything else (a directory, a device, a pipe, a file that cannot be read).
bool read_file_bytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);
bool read_module_file(const std::string& path, ModuleFile& module, std::string& reason);

}  // namespace host
