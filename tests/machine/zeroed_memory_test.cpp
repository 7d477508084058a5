// Memory blocks come up reading zero, also when a block is one an earlier machine gave back.
#include "machine/zeroed_memory.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(ZeroedMemory, EveryBlockReadsZeroEvenWhenAnEarlierMachineWroteIt) {
  constexpr size_t BYTES = 3 * 4096 + 17;
  for (int machine = 0; machine < 20; ++machine) {  // more machines than blocks are kept
    machine::ZeroedMemory a(BYTES), b(BYTES);
    for (size_t i = 0; i < BYTES; ++i) ASSERT_EQ(a[i] | b[i], 0) << "machine " << machine << ", byte " << i;
    for (size_t i = 0; i < BYTES; i += 97) a[i] = b[i] = uint8_t(i | 1);
  }
}

}  // namespace
