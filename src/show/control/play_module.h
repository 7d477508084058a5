// The module player's DOS program: the module in DOS memory, the player on its device, a 70 Hz
// timer service that polls it, and the music until the one who started it says stop. The
// show's sibling: the same DOS calls, the same timer service.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace show {

struct ModulePlayRequest {
  uint8_t device_byte = 0;  // as PlayerInit takes it in AH
  uint8_t rate_index = 0;
  uint8_t irq = 0;
  uint16_t port = 0;
  std::span<const uint8_t> image;  // the module file as it is on disk
};

enum class ModulePlayOutcome { Played, NoDevice, TooLarge, Unplayable };

struct ModulePlayResult {
  ModulePlayOutcome outcome = ModulePlayOutcome::Played;
  uint32_t free_bytes = 0;  // how much conventional memory DOS had left for the module (0: no device)
  std::string load_error;   // Unplayable: the player's own words
};

// `started` runs once the output has started; `keep_playing` after every interrupt that woke the
// program, until it says no. The player and the timer are then stopped and given back.
ModulePlayResult play_module(const ModulePlayRequest& request, const std::function<void()>& started,
                             const std::function<bool()>& keep_playing);

}  // namespace show
