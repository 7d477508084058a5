// What work costs in virtual time. One place for every figure, so the machine's pace reads
// as one design: an ISA bus, a local-bus VGA and a 486 of the show's era.
#pragma once

#include <cstdint>

#include "machine/time.h"

namespace machine {

// The default processor: a 66 MHz 486, which the show's era would call a fast machine.
constexpr uint64_t DEFAULT_CPU_HZ = 66'000'000;
// "max": as fast as the host in a window; headless runs still need a figure to stay
// reproducible, and this one is far beyond anything the show asks for.
constexpr uint64_t MAX_CPU_HZ = 2'000'000'000;

constexpr Time PORT_ACCESS_COST = 1 * MICROSECOND;  // one ISA bus cycle
constexpr Time VIDEO_BYTE_COST = 30'000;            // 30 ns per byte to display memory
constexpr uint64_t RAM_BYTE_CYCLES = 1;             // a memory-to-memory byte, in CPU cycles
constexpr Time DISK_BYTE_COST = 500'000;            // 2 MB/s from the disk cache
constexpr Time XMS_BYTE_COST = 10'000;              // 100 MB/s block moves

}  // namespace machine
