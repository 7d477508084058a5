// The 8237 DMA controller as the Sound Blaster outputs program it: channel 1's registers through
// the ports, the bytes it hands a device, auto-initialisation and the count read back.
#include "machine/dma8237.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "support/dma_channel.h"
#include "support/test_pc.h"

using machine::Dma8237;
using testing_support::TestPc;

namespace {

machine::MachineConfig without_card() {
  machine::MachineConfig config;
  config.sound_blaster.model = machine::SoundBlasterModel::None;
  return config;
}

// A machine without a sound card, and a stand-in device on channel 1 that keeps what it gets.
struct DmaBench {
  TestPc t{without_card()};
  Dma8237& dma = *t.machine.dma;
  std::vector<std::pair<uint8_t, bool>> received;  // byte, terminal count

  DmaBench() {
    dma.connect(1, [this](uint8_t byte, bool terminal_count) { received.emplace_back(byte, terminal_count); });
  }
  machine::Pc& pc() { return t.machine.pc; }
  void program_channel1(uint8_t mode, uint32_t address, uint16_t count, bool unmask = true) {
    testing_support::program_dma_channel1(pc(), mode, address, count, unmask);
  }
  uint16_t read_count() {
    uint8_t low = pc().in8(0x03);
    return uint16_t(low | (pc().in8(0x03) << 8));
  }
  void take(int bytes) {
    for (int i = 0; i < bytes; ++i) dma.request(1);
  }
};

TEST(Dma8237, AutoInitialisedChannelCyclesThroughItsBufferAndCountsDown) {
  DmaBench b;
  for (uint32_t i = 0; i < 16; ++i) b.t.machine.write(0x12340 + i, uint8_t(0xA0 + i));
  b.program_channel1(0x59, 0x12340, 15);  // 16 bytes
  EXPECT_EQ(b.read_count(), 0x000F);
  b.take(5);
  EXPECT_EQ(b.read_count(), 0x000A);
  b.take(11);  // the 16th byte: terminal count, and the base values come back
  EXPECT_EQ(b.read_count(), 0x000F);
  EXPECT_EQ(b.dma.current_address(1), 0x2340);
  b.take(20);
  ASSERT_EQ(b.received.size(), 36u);
  for (size_t i = 0; i < b.received.size(); ++i) {
    EXPECT_EQ(b.received[i].first, 0xA0 + i % 16) << i;
    EXPECT_EQ(b.received[i].second, i % 16 == 15) << i;
  }
  EXPECT_FALSE(b.dma.masked(1));
  // Status: channel 1 reached terminal count; reading clears it.
  EXPECT_EQ(b.pc().in8(0x08) & 0x0F, 0x02);
  EXPECT_EQ(b.pc().in8(0x08) & 0x0F, 0x00);
}

TEST(Dma8237, SingleCycleChannelMasksItselfAtTerminalCountAndReadsFFFFh) {
  DmaBench b;
  b.program_channel1(0x49, 0x20000, 3);  // 4 bytes, no auto-initialisation
  b.take(6);
  EXPECT_EQ(b.received.size(), 4u);
  EXPECT_TRUE(b.dma.masked(1));
  EXPECT_EQ(b.read_count(), 0xFFFF);
  EXPECT_TRUE(b.dma.request_pending(1));  // the fifth request waits for a new program
}

TEST(Dma8237, RequestWaitsWhileMaskedAndIsServedOnUnmask) {
  DmaBench b;
  b.t.machine.write(0x30000, 0x5A);
  b.program_channel1(0x59, 0x30000, 0x0FFF, false);
  b.dma.request(1);
  EXPECT_TRUE(b.received.empty());
  EXPECT_TRUE(b.dma.request_pending(1));
  b.pc().out8(0x0A, 0x01);
  ASSERT_EQ(b.received.size(), 1u);
  EXPECT_EQ(b.received[0].first, 0x5A);
  EXPECT_EQ(b.read_count(), 0x0FFE);
  // Masking through the all-masks register, unmasking through "clear all masks".
  b.pc().out8(0x0F, 0x0F);
  b.dma.request(1);
  EXPECT_EQ(b.received.size(), 1u);
  b.pc().out8(0x0E, 0);
  EXPECT_EQ(b.received.size(), 2u);
}

TEST(Dma8237, OneFlipFlopServesAddressAndCountUntilClearedBy0Ch) {
  DmaBench b;
  b.program_channel1(0x59, 0x01234, 0xABCD);
  b.pc().out8(0x02, 0x99);  // a lone low byte leaves the flip-flop at "high"
  EXPECT_EQ(b.pc().in8(0x03), 0xAB);
  EXPECT_EQ(b.pc().in8(0x03), 0xCD);
  b.pc().out8(0x02, 0x99);
  b.pc().out8(0x0C, 0);
  EXPECT_EQ(b.read_count(), 0xABCD);
  EXPECT_EQ(b.pc().in8(0x83), 0x00);
}

TEST(Dma8237, AddressWrapsInsideItsPage) {
  DmaBench b;
  const std::pair<uint32_t, uint8_t> memory[] = {{0x2FFFE, 1}, {0x2FFFF, 2}, {0x20000, 3},
                                                 {0x20001, 4}, {0x30000, 8}, {0x30001, 9}};
  for (auto [address, value] : memory) b.t.machine.write(address, value);
  b.program_channel1(0x59, 0x2FFFE, 3);
  b.take(4);
  std::vector<uint8_t> bytes;
  for (auto& [byte, tc] : b.received) bytes.push_back(byte);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace

// A run of requests served at once gives the bytes, the count, the address and the status that
// the same requests one at a time give: through the end of a 64 KB page, the terminal count
// with and without auto-initialisation, and downwards.
TEST(Dma8237, ARunOfRequestsIsTheSameRequestsOneByOne) {
  struct Case {
    uint8_t mode;
    uint32_t address;
    uint16_t count;
    size_t requests;
  };
  const Case cases[] = {
      {0x59, 0x2FFF0, 99, 300},   // auto-initialised, across the page's end
      {0x49, 0x30100, 40, 100},   // single: masks itself at the terminal count, the rest waits
      {0x69, 0x30180, 200, 150},  // downwards
      {0x59, 0x9FFF8, 31, 64},    // into video memory
  };
  for (const Case& c : cases) {
    DmaBench one_by_one, in_one_go;
    std::vector<uint8_t> expected, actual(c.requests);
    for (DmaBench* b : {&one_by_one, &in_one_go}) {
      for (uint32_t i = 0; i < 0x400; ++i) b->t.machine.write(c.address - 0x200 + i, uint8_t(i * 13 + 5));
      b->program_channel1(c.mode, c.address, c.count);
    }
    for (size_t i = 0; i < c.requests; ++i) {
      std::optional<uint8_t> byte = one_by_one.dma.request_now(1);
      if (!byte) break;
      expected.push_back(*byte);
    }
    actual.resize(in_one_go.dma.request_run(1, actual.data(), c.requests));
    EXPECT_EQ(actual, expected) << int(c.mode);
    EXPECT_EQ(in_one_go.read_count(), one_by_one.read_count()) << int(c.mode);
    EXPECT_EQ(in_one_go.dma.current_address(1), one_by_one.dma.current_address(1)) << int(c.mode);
    EXPECT_EQ(in_one_go.dma.masked(1), one_by_one.dma.masked(1)) << int(c.mode);
    EXPECT_EQ(in_one_go.dma.request_pending(1), one_by_one.dma.request_pending(1)) << int(c.mode);
    EXPECT_EQ(in_one_go.pc().in8(0x08), one_by_one.pc().in8(0x08)) << int(c.mode);
  }
}
