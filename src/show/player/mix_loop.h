// The per-frame step of the mixer, one kind per output format: 8-bit sums one byte apart (mono)
// or two bytes apart (stereo), and 16-bit sums one or two words apart (WIDE_MIX). The caller caps
// a run at the sample's or loop's end, so the loop itself tests nothing but its count; the old
// processor's cost of the step is charged by the cost model, not by the shape of this code.
#pragma once

#include <cstdint>

namespace show::player {

struct MixRun {
  const uint8_t* sample = nullptr;       // the sample's first byte
  const int8_t* volume_table = nullptr;  // the table of the channel's volume
  uint32_t position = 0;                 // 16.16, advanced before each frame's read
  uint32_t step = 0;                     // 16.16
  uint8_t* out = nullptr;                // the accumulator slot of the next frame
};

// Mixes `frames` (0..RUN_MAX) frames: each frame advances the position by the step, reads the
// sample byte there, scales it through the volume table and adds it to the accumulator.
using MixSteps = void (*)(MixRun& run, uint16_t frames);

MixSteps mix_steps_for(bool wide_mix, bool stereo);
// The accumulator bytes one frame takes: 1, 2 (stereo or wide) or 4.
uint16_t frame_stride_bytes(bool wide_mix, bool stereo);

}  // namespace show::player
