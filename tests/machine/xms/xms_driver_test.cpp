// The XMS driver as a program finds and calls it: detection through int 2Fh, the entry point's
// allocate, free and move functions, and the error codes of each refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/costs.h"
#include "machine/xms.h"
#include "support/test_pc.h"

using machine::FarPtr;
using machine::Registers;
using machine::Xms;
using testing_support::TestPc;

namespace {

// Calls the driver the way a DOS program would: int 2Fh yields the entry point, and far calls to
// it carry the function number in AH. The helpers build on each other, from multiplex() through
// entry_point() to call(), allocate() and move(), and they work on the current machine::pc(), so
// the tests use them inside TestPc::run(). A refusal shows as AX = 0 with the error code in BL.
constexpr FarPtr RECORD{0x2000, 0x0100};
constexpr FarPtr BUFFER{0x3000, 0x0000};

Registers multiplex(uint16_t ax) {
  Registers r;
  r.ax = ax;
  machine::pc().interrupt(0x2F, r);
  return r;
}

FarPtr entry_point() {
  Registers r = multiplex(Xms::GET_ENTRY_POINT);
  return FarPtr{r.es, r.bx};
}

Registers call(uint8_t function, uint16_t dx = 0) {
  Registers r;
  r.ax = uint16_t(function << 8);
  r.dx = dx;
  machine::pc().call_far(entry_point(), r);
  return r;
}

uint16_t allocate(uint16_t kb) {
  Registers r = call(0x09, kb);
  EXPECT_EQ(r.ax, 1) << "allocating " << kb << " KB";
  return r.dx;
}

// Handle 0 stands for conventional memory, and its offset then holds a far pointer packed by
// far(). With a block's handle, the offset counts bytes from the start of that block.
struct Move {
  uint32_t length;
  uint16_t source_handle;
  uint32_t source_offset;
  uint16_t destination_handle;
  uint32_t destination_offset;
};

uint32_t far(FarPtr p) { return uint32_t(p.segment) << 16 | p.offset; }

// Writes the 16-byte record at RECORD and runs function 0Bh on it.
Registers move(const Move& m) {
  // Copied field by field because the driver's record is packed into 16 bytes, whereas Move
  // normally has padding after its 16-bit handles to align the 32-bit offsets.
  uint8_t record[16];
  std::memcpy(record + 0, &m.length, 4);
  std::memcpy(record + 4, &m.source_handle, 2);
  std::memcpy(record + 6, &m.source_offset, 4);
  std::memcpy(record + 10, &m.destination_handle, 2);
  std::memcpy(record + 12, &m.destination_offset, 4);
  machine::pc().copy_in(RECORD, record, sizeof record);
  Registers r;
  r.ax = 0x0B00;
  r.ds = RECORD.segment;
  r.si = RECORD.offset;
  machine::pc().call_far(entry_point(), r);
  return r;
}

}  // namespace

TEST(XmsDriver, AnswersTheMultiplexInterruptOnlyWhenLoaded) {
  TestPc with;
  with.run([&] {
    EXPECT_EQ(multiplex(Xms::INSTALLATION_CHECK).al(), 0x80);
    EXPECT_EQ(entry_point(), with.machine.xms->entry_point());
    EXPECT_NE(entry_point(), FarPtr{});
  });

  machine::MachineConfig none;
  none.xms_present = false;
  TestPc without(none);
  without.run([] { EXPECT_NE(multiplex(Xms::INSTALLATION_CHECK).al(), 0x80); });
  EXPECT_EQ(without.machine.xms, nullptr);
}

TEST(XmsDriver, AllocatesWithinTheFreeMemoryAndTakesFreedBlocksBack) {
  machine::MachineConfig config;
  config.xms_free_kb = 3000;
  TestPc t(config);
  t.run([&] {
    uint16_t first = allocate(1100);
    EXPECT_NE(first, 0);
    EXPECT_EQ(t.machine.xms->free_kb(), 1900u);
    EXPECT_EQ(t.machine.xms->block(first).size(), 1100u * 1024);

    // 1,100 of the 3,000 KB are taken, so 1,900 remain and 2,300 cannot fit. The same request
    // succeeds below once the first block is freed, which shows that its memory came back.
    Registers refused = call(0x09, 2300);
    EXPECT_EQ(refused.ax, 0);
    EXPECT_EQ(refused.bl(), 0xA0);  // all extended memory allocated

    EXPECT_EQ(call(0x08).dx, 1900);  // query free memory
    EXPECT_EQ(call(0x0A, first).ax, 1);
    EXPECT_EQ(t.machine.xms->free_kb(), 3000u);
    uint16_t second = allocate(2300);
    EXPECT_NE(second, first) << "a freed handle must stay invalid";

    Registers again = call(0x0A, first);
    EXPECT_EQ(again.ax, 0);
    EXPECT_EQ(again.bl(), 0xA2);  // invalid handle
  });
}

TEST(XmsDriver, RunsOutOfHandles) {
  TestPc t;
  t.run([] {
    // Blocks of 1 KB use up the handles before the memory. Otherwise the refusal would carry A0h,
    // as in the test above, and not A1h.
    for (int i = 0; i < Xms::MAX_HANDLES; ++i) allocate(1);
    Registers r = call(0x09, 1);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), 0xA1);
  });
}

TEST(XmsDriver, MovesBetweenConventionalMemoryAndABlockAndChargesTime) {
  TestPc t;
  t.run([&] {
    uint16_t handle = allocate(64);
    std::vector<uint8_t> data(6912);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 5);
    machine::pc().copy_in(BUFFER, data.data(), data.size());

    machine::Time before = machine::pc().now();
    EXPECT_EQ(move({6912, 0, far(BUFFER), handle, 3 * 6912}).ax, 1);
    EXPECT_GE(machine::pc().now() - before, machine::Time(6912) * machine::XMS_BYTE_COST);

    std::span<const uint8_t> block = t.machine.xms->block(handle);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin() + 3 * 6912));
    // The bytes just before and just after the copy, at 20,735 and 27,648, must still be zero, so
    // a move that starts early or runs long is caught.
    EXPECT_EQ(block[3 * 6912 - 1], 0);
    EXPECT_EQ(block[4 * 6912], 0);

    // And back down, to another place.
    constexpr FarPtr other{0x4000, 0x0010};
    EXPECT_EQ(move({6912, handle, 3 * 6912, 0, far(other)}).ax, 1);
    std::vector<uint8_t> back(data.size());
    machine::pc().copy_out(back.data(), other, back.size());
    EXPECT_EQ(back, data);
  });
}

TEST(XmsDriver, RefusesBadMovesWithTheirErrorCodes) {
  TestPc t;
  t.run([] {
    uint16_t handle = allocate(8);  // 8,192 bytes
    uint16_t stale = allocate(1);
    call(0x0A, stale);
    struct Case {
      const char* what;
      Move move;
      uint8_t error;
    };
    // Apart from the first case the lengths are even, so parity cannot be the reason for the
    // refusal. An offset of 8,194 lies beyond the 8,192-byte block and gets the offset's own code
    // (A4h or A6h), while 1,000 + 8,000 = 9,000 starts inside, ends outside and gets the length's
    // code (A7h).
    const Case cases[] = {
        {"odd length", {7, 0, far(BUFFER), handle, 0}, 0xA7},
        {"unknown source handle", {2, 0x7777, 0, 0, far(BUFFER)}, 0xA3},
        {"freed source handle", {2, stale, 0, 0, far(BUFFER)}, 0xA3},
        {"unknown destination handle", {2, 0, far(BUFFER), 0x7777, 0}, 0xA5},
        {"source offset past the block", {2, handle, 8194, 0, far(BUFFER)}, 0xA4},
        {"destination offset past the block", {2, 0, far(BUFFER), handle, 8194}, 0xA6},
        {"source runs past the block", {8000, handle, 1000, 0, far(BUFFER)}, 0xA7},
        {"destination runs past the block", {8000, 0, far(BUFFER), handle, 1000}, 0xA7},
    };
    for (const Case& c : cases) {
      Registers r = move(c.move);
      EXPECT_EQ(r.ax, 0) << c.what;
      EXPECT_EQ(r.bl(), c.error) << c.what;
    }
    // The exact fit is fine.
    EXPECT_EQ(move({8192, 0, far(BUFFER), handle, 0}).ax, 1);
    // An offset equal to the block's size is accepted when nothing is moved, since 8,192 + 0 does
    // not pass the end.
    EXPECT_EQ(move({0, handle, 8192, 0, far(BUFFER)}).ax, 1);
  });
}

TEST(XmsDriver, UnknownFunctionsAreNotImplemented) {
  TestPc t;
  t.run([] {
    Registers r = call(0x0C);  // lock: not offered
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bl(), 0x80);
    EXPECT_EQ(call(0x00).ax, 0x0200);  // version 2.00
  });
}
