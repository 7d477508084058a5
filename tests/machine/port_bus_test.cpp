// The port space: claims answer their ports until released, numbers of released claims are used
// again, and a bus says so when it runs out of numbers rather than mixing devices up.
#include "machine/port_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using machine::PortBus;

TEST(PortBus, AClaimAnswersUntilReleasedAndItsNumberServesAgain) {
  PortBus bus;
  EXPECT_EQ(bus.read(0x300), 0xFF);
  int written = -1;
  for (int round = 0; round < 1000; ++round) {
    PortBus::Claim claim = bus.claim(
        0x300, 0x301, [round](uint16_t port) { return uint8_t(round + port); },
        [&written](uint16_t, uint8_t value) { written = value; }, [](uint16_t, uint8_t) { return machine::Time(77); });
    EXPECT_EQ(bus.read(0x301), uint8_t(round + 0x301));
    bus.write(0x300, uint8_t(round));
    EXPECT_EQ(written, uint8_t(round));
    EXPECT_EQ(bus.steady_until(0x300, 0xFF), 77);
  }
  EXPECT_EQ(bus.read(0x300), 0xFF);
  EXPECT_LE(bus.steady_until(0x300, 0xFF), 0);  // no promise from an empty bus
}

TEST(PortBus, RunningOutOfClaimNumbersIsAnErrorNotAMixUp) {
  PortBus bus;
  std::vector<PortBus::Claim> claims;
  auto claim_port = [&](int port) {
    claims.push_back(bus.claim(uint16_t(port), uint16_t(port), [port](uint16_t) { return uint8_t(port); }, {}));
  };
  for (int port = 0; port < 255; ++port) claim_port(port);
  EXPECT_THROW(claim_port(255), std::length_error);
  for (int port = 0; port < 255; ++port) ASSERT_EQ(bus.read(uint16_t(port)), uint8_t(port));
  claims.erase(claims.begin() + 10);
  EXPECT_EQ(bus.read(10), 0xFF);
  claim_port(1000);
  EXPECT_EQ(bus.read(1000), uint8_t(1000));
  EXPECT_EQ(bus.read(11), 11);
}

}  // namespace
