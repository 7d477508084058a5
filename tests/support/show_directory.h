// The show's program as the command-line tests run it: its path, and a directory ready for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/scratch_directory.h"

namespace testing_support {

// The Sound Blaster Pro at 220h, line 7, DMA 1, as the setup menus write it.
inline const std::vector<uint8_t> SOUND_BLASTER_PRO_CONFIG = {0x01, 0xC2, 0x06, 0x07, 0x20, 0x02};

// A directory with the generated data files and a Sound Blaster Pro configuration, so that the
// show starts without its setup menus.
inline void prepare_show_directory(const ScratchDirectory& dir) {
  dir.link_show_data();
  dir.write("korvadin.cfg", SOUND_BLASTER_PRO_CONFIG);
}

}  // namespace testing_support
