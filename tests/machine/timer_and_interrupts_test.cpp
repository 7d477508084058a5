// The interrupt controllers and the timer as the program relies on them.
#include <gtest/gtest.h>

#include "machine/pic.h"
#include "machine/pit.h"
#include "support/test_pc.h"

using machine::FarPtr;
using machine::Registers;
using testing_support::TestPc;

namespace {

// Runs small programs against the emulated interrupt controllers and counter 0 through their
// ports. Apart from the counter latch test, each test installs service routines, raises lines or
// lets the timer tick, and checks how often or in what order the services ran. The test bodies run
// inside run(), where halt(), checkpoint() or sti() gives a pending request its chance to be
// delivered.
constexpr uint16_t CODE = 0x0900;

// Installs a service on `vector` that counts its calls and sends an end of interrupt.
int* count_interrupts(TestPc& t, uint8_t vector, bool send_eoi = true) {
  // Static because the routine and the returned pointer both use the slot after this function
  // returns. Tests on the same vector share a slot, so it is zeroed at installation.
  static int counts[256];
  counts[vector] = 0;
  t.machine.pc.set_vector(vector, t.machine.pc.install_routine(CODE, [vector, send_eoi](Registers&) {
    ++counts[vector];
    if (send_eoi) machine::pc().out8(0x20, 0x20);
  }));
  return &counts[vector];
}

TEST(Pit, SeventyTicksAtDivisor427BhTake998Point5Milliseconds) {
  TestPc t;
  int* ticks = count_interrupts(t, 0x08);
  t.run([&] {
    machine::Pc& pc = machine::pc();
    pc.out8(0x43, 0x36);
    pc.out8(0x40, 0x7B);
    pc.out8(0x40, 0x42);
    while (*ticks == 0) pc.halt();
    // Timing starts at a tick, not at the port writes, so 71 ticks enclose exactly 70 periods. The
    // bytes 7Bh and 42h make 427Bh = 17,019 clocks, and 70 x 17,019 / 1,193,182 s is about 998.46
    // ms.
    double first = t.seconds();
    while (*ticks < 71) pc.halt();
    double milliseconds = (t.seconds() - first) * 1000.0;
    EXPECT_NEAR(milliseconds, 70.0 * 17019 / 1193182 * 1000, 0.001);
    EXPECT_NEAR(milliseconds, 998.5, 0.1);
  });
}

TEST(Pit, LatchedCountReadsLowThenHighAndCountsDown) {
  TestPc t;
  t.run([&] {
    machine::Pc& pc = machine::pc();
    pc.out8(0x43, 0x34);  // counter 0, mode 2
    pc.out8(0x40, 0x00);
    pc.out8(0x40, 0x10);  // 1000h
    pc.out8(0x43, 0x00);  // latch
    uint16_t first = uint16_t(pc.in8(0x40) | (pc.in8(0x40) << 8));
    pc.cpu_cycles(66'000);  // 1 ms: about 1,193 timer clocks
    pc.out8(0x43, 0x00);
    uint16_t second = uint16_t(pc.in8(0x40) | (pc.in8(0x40) << 8));
    EXPECT_LE(first, 0x1000);
    EXPECT_GT(first, 0x1000 - 10);
    EXPECT_NEAR(int(first) - int(second), 1193 + 2, 6);  // plus the two port reads' microseconds
  });
}

TEST(Pic, HigherPriorityWaitsForEndOfInterruptOnlyFromLowerLines) {
  TestPc t;
  std::vector<int> order;
  machine::Pc& pc = t.machine.pc;
  // Line 3's service raises line 1 (higher priority, delivered at once) and line 5 (lower,
  // delivered after the end of interrupt).
  pc.set_vector(0x0B, pc.install_routine(CODE, [&](Registers&) {
    order.push_back(3);
    t.machine.pic->raise(1);
    t.machine.pic->raise(5);
    machine::pc().sti();
    machine::pc().checkpoint();
    order.push_back(-3);
    machine::pc().out8(0x20, 0x20);
  }));
  pc.set_vector(0x09, pc.install_routine(CODE, [&](Registers&) {
    order.push_back(1);
    machine::pc().out8(0x20, 0x20);
  }));
  pc.set_vector(0x0D, pc.install_routine(CODE, [&](Registers&) {
    order.push_back(5);
    machine::pc().out8(0x20, 0x20);
  }));
  t.run([&] {
    machine::pc().out8(0x21, 0x00);
    t.machine.pic->raise(3);
    machine::pc().checkpoint();
  });
  EXPECT_EQ(order, (std::vector<int>{3, 1, -3, 5}));
}

TEST(Pic, OneRequestPerLineIsRememberedWhileInService) {
  TestPc t;
  int* calls = count_interrupts(t, 0x0B, false);
  t.run([&] {
    machine::pc().out8(0x21, 0x00);
    for (int i = 0; i < 3; ++i) t.machine.pic->raise(3);
    machine::pc().checkpoint();
    EXPECT_EQ(*calls, 1);  // in service, no end of interrupt yet
    for (int i = 0; i < 3; ++i) t.machine.pic->raise(3);
    machine::pc().out8(0x20, 0x20);
    machine::pc().checkpoint();
    EXPECT_EQ(*calls, 2);  // the three new edges merged into one request
  });
}

TEST(Pic, SlaveLineNeedsEndOfInterruptAtBothControllers) {
  TestPc t;
  int calls = 0;
  machine::Pc& pc = t.machine.pc;
  pc.set_vector(0x73, pc.install_routine(CODE, [&](Registers&) { ++calls; }));
  t.run([&] {
    machine::pc().out8(0x21, 0x00);
    machine::pc().out8(0xA1, 0x00);
    t.machine.pic->raise(11);
    machine::pc().checkpoint();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t.machine.pic->in_service(1), 0x08);
    EXPECT_EQ(t.machine.pic->in_service(0), 0x04);
    machine::pc().out8(0xA0, 0x20);
    machine::pc().out8(0x20, 0x20);
    EXPECT_EQ(t.machine.pic->in_service(1), 0);
    EXPECT_EQ(t.machine.pic->in_service(0), 0);
  });
}

TEST(Interrupts, ClearedFlagHoldsRequestsUntilSti) {
  TestPc t;
  int* calls = count_interrupts(t, 0x09);
  t.run([&] {
    machine::pc().cli();
    t.machine.pic->raise(1);
    machine::pc().cpu_cycles(1000);
    EXPECT_EQ(*calls, 0);
    // Delivery happens within sti() itself: no checkpoint follows before the count is read.
    machine::pc().sti();
    EXPECT_EQ(*calls, 1);
  });
}

}  // namespace
