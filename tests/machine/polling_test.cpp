// Polling without spinning: a status port tells how long it stays as it is, and a poll with
// in8_until ends with the same byte at the same virtual time, with the same interrupts served
// meanwhile, as the loop of single reads it stands for.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/pic.h"
#include "machine/vga.h"
#include "support/test_pc.h"

namespace {

using machine::Time;
using testing_support::TestPc;

constexpr uint16_t INPUT_STATUS_1 = 0x3DA;

TEST(Polling, TheRetraceStatusKeepsItsBitsUntilTheTimeItNames) {
  TestPc t;
  machine::Pc& pc = t.machine.pc;
  for (uint8_t mask : {uint8_t(0x01), uint8_t(0x08), uint8_t(0x09)}) {
    int changes = 0;
    Time end = t.machine.clock.now() + 2 * machine::Vga::retrace_start(1);
    while (t.machine.clock.now() < end) {
      Time steady = t.machine.ports.steady_until(INPUT_STATUS_1, mask);
      uint8_t bits = pc.in8(INPUT_STATUS_1) & mask;
      ASSERT_GT(steady, t.machine.clock.now()) << int(mask);
      // Every read (one per port access) before the named time gives the same bits.
      while (t.machine.clock.now() + machine::PORT_ACCESS_COST < steady)
        ASSERT_EQ(pc.in8(INPUT_STATUS_1) & mask, bits) << int(mask) << " at " << t.machine.clock.now();
      changes += (pc.in8(INPUT_STATUS_1) & mask) != bits;
    }
    // The named times are where the bits change, not a step short of it: two frames have four
    // edges of the retrace bit and 1,600 of the display bit.
    if (mask == 0x08) {
      EXPECT_GE(changes, 4);
    } else {
      EXPECT_GE(changes, 1600);
    }
  }
}

// A program with a timer interrupt that costs time and touches ports of its own: it waits for
// retraces and for the display to blank, and notes each byte the wait ends with and when.
struct PollingRun {
  std::vector<uint8_t> bytes;
  std::vector<Time> times;
  int interrupts = 0;
  int status = 0;
  Time end = 0;
  bool operator==(const PollingRun&) const = default;
};

PollingRun poll_the_screen(bool with_in8_until) {
  TestPc t;
  PollingRun run;
  // An event due exactly at one of the reads: it is served before that read, not after.
  machine::ScheduledCall key(t.machine.clock, [&] { t.machine.pic->raise(1); });
  t.machine.power_off_at(machine::from_seconds(0.25));
  run.status = t.run([&] {
    machine::Pc& pc = machine::pc();
    pc.set_vector(0x08, pc.install_routine(0xF000, [&](machine::Registers&) {
      ++run.interrupts;
      pc.cpu_cycles(3000);
      pc.out8(0x20, 0x20);
    }));
    pc.set_vector(0x09, pc.install_routine(0xF000, [&](machine::Registers&) {
      run.times.push_back(pc.now());
      pc.out8(0x20, 0x20);
    }));
    pc.out8(0x43, 0x34);  // counter 0, mode 2, 1,193 Hz
    pc.out8(0x40, 0xE8);
    pc.out8(0x40, 0x03);
    auto wait = [&](uint8_t mask, uint8_t wanted) {
      uint8_t byte;
      if (with_in8_until) {
        byte = pc.in8_until(INPUT_STATUS_1, mask, wanted);
      } else {
        do byte = pc.in8(INPUT_STATUS_1);
        while ((byte & mask) != wanted);
      }
      run.bytes.push_back(byte);
      run.times.push_back(pc.now());
    };
    for (;;) {  // until the machine is switched off in the middle of a wait
      wait(0x08, 0x00);
      key.schedule(pc.now() + 7 * machine::PORT_ACCESS_COST);
      wait(0x08, 0x08);
      wait(0x01, 0x00);
      wait(0x01, 0x01);
      pc.cpu_cycles(777);
    }
  });
  run.end = t.machine.clock.now();
  return run;
}

TEST(Polling, AWaitEndsAsTheLoopOfSingleReadsWouldEvenWhenSwitchedOff) {
  PollingRun spun = poll_the_screen(false);
  PollingRun skipped = poll_the_screen(true);
  EXPECT_EQ(spun.status, -1);
  EXPECT_GT(spun.times.size(), 60u);
  EXPECT_GT(spun.interrupts, 250);
  EXPECT_EQ(skipped, spun);
}

}  // namespace
