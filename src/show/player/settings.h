// The player's flags word and the device settings PlayerInit keeps. The bits of the flags word
// are named in api.h (`flag::...`).
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show::player {

extern uint16_t player_flags;

inline bool flag_set(uint16_t bit) { return (player_flags & bit) != 0; }

using InterruptService = void (*)(machine::Registers&);

struct DeviceSettings {
  uint8_t device_code = 0;
  uint16_t base_port = 0;
  uint8_t irq = 0;
  InterruptService service = nullptr;  // what PlayerStart installs on the IRQ's vector
  bool output_ready = false;           // the device part of PlayerInit succeeded, so the output may start
};

extern DeviceSettings device;

}  // namespace show::player
