// The show's program as the command-line tests run it: its path, and a directory ready for it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_pc.h"

namespace testing_support {

inline const std::string SHOW_PROGRAM = std::string(KORVADIN_BINARY_DIR) + "/korvadin";

inline std::vector<uint8_t> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A directory with the generated data files and a Sound Blaster Pro configuration, so that the
// show starts without its setup menus.
inline void prepare_show_directory(const ScratchDirectory& dir) {
  for (const char* name : {"korvadin.000", "korvadin.001", "korvadin.002"})
    dir.write(name, read_whole_file(std::string(KORVADIN_DATA_DIR) + "/" + name));
  dir.write("korvadin.cfg", {0x01, 0xC2, 0x06, 0x07, 0x20, 0x02});
}

}  // namespace testing_support
