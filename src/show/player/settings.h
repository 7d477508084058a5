// The device settings PlayerInit keeps. The flags word and `flag_set` are in player_state.h,
// the bits of the flags word are named in api.h (`flag::...`).
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show::player {

using InterruptService = void (*)(machine::Registers&);

struct DeviceSettings {
  uint8_t device_code = 0;
  uint16_t base_port = 0;
  uint8_t irq = 0;
  InterruptService service = nullptr;  // what PlayerStart installs on the IRQ's vector
  bool output_ready = false;           // the device part of PlayerInit succeeded, so the output may start
};

}  // namespace show::player
