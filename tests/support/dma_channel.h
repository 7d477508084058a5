// Programming the DMA controller's channel 1 (the Sound Blaster's) from the program's side, in
// the usual order: mask, mode, flip-flop, address, page, count, unmask.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace testing_support {

inline void program_dma_channel1(machine::Pc& pc, uint8_t mode, uint32_t address, uint16_t count, bool unmask = true) {
  pc.out8(0x0A, 0x05);
  pc.out8(0x0B, mode);
  pc.out8(0x0C, 0);
  pc.out8(0x02, uint8_t(address));
  pc.out8(0x02, uint8_t(address >> 8));
  pc.out8(0x83, uint8_t(address >> 16));
  pc.out8(0x03, uint8_t(count));
  pc.out8(0x03, uint8_t(count >> 8));
  if (unmask) pc.out8(0x0A, 0x01);
}

}  // namespace testing_support
