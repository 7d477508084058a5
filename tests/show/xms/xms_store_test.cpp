// The XmsStore: where stream blocks land in extended memory, what comes back into
// transfer_buffer, the polls during the clip load, and every failure report.
#include "show/xms/xms_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/xms.h"
#include "show/program/memory_map.h"
#include "support/test_pc.h"

using testing_support::TestPc;

namespace {

// Every block different, and no block repeating inside itself.
std::vector<uint8_t> stream_bytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Multiplying by 31 alone would repeat every 256 bytes; the i / 199 term breaks that, so byte 0
  // is 0 but byte 256 is 1. Data stored at a wrong offset therefore shows up in the comparisons.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + i / 199 + (i >> 16));
  return bytes;
}

// A view into the machine's extended memory, not a copy, found through the handle the last load
// left in the global store.
std::span<const uint8_t> stored_block(TestPc& t) { return t.machine.xms->block(show::xms_store.xms_handle); }

machine::MachineConfig small_xms(uint32_t free_kb) {
  machine::MachineConfig config;
  config.xms_free_kb = free_kb;
  return config;
}

// Runs the program; true when it came back (rather than ending the process).
bool returns(TestPc& t, const std::function<void()>& program) {
  // A program that ends the process never reaches the assignment after program(), so the flag
  // stays false although t.run itself comes back.
  bool came_back = false;
  t.run([&] {
    program();
    came_back = true;
  });
  return came_back;
}

}  // namespace

TEST(XmsStore, StoresBlockNAtNTimesTheBlockSizeAndFetchesItBack) {
  for (const show::StreamFile& stream : {show::NIBBLE_STREAM_FILE, show::CLIP_STREAM_FILE}) {
    TestPc t;
    std::vector<uint8_t> file = stream_bytes(size_t(stream.block_count) * stream.block_bytes);
    t.directory.write(stream.file_name, file);
    int polls = 0;
    show::set_stream_load_poll([&] { ++polls; });
    ASSERT_TRUE(returns(t, [&] { show::xms_load_stream(stream); })) << t.output;
    // The callback holds a reference to the local counter; left installed, a later polling load
    // would write to a dead variable.
    show::set_stream_load_poll(nullptr);

    std::span<const uint8_t> block = stored_block(t);
    // The allocation is counted in whole KB and may be larger than the file, so only the file's
    // own length is compared below.
    ASSERT_EQ(block.size(), size_t(stream.size_kb) * 1024) << stream.file_name;
    // Byte for byte at n x block size; the last block ends where the file ends.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), block.begin())) << stream.file_name;
    EXPECT_EQ(polls, stream.poll_after_each_block ? stream.block_count : 0) << stream.file_name;

    // Block 0 would pass even if the number were ignored; block 1 proves the multiplication, and
    // the last block the largest offset, 328 x 6912 = 2,267,136 for the clip.
    for (int32_t n : {0, 1, stream.block_count - 1}) {
      t.run([&] { show::xms_fetch_block(n, stream.block_bytes); });
      const uint8_t* buffer = t.machine.pc.ram(show::TRANSFER_BUFFER, stream.block_bytes);
      EXPECT_TRUE(std::equal(buffer, buffer + stream.block_bytes, file.begin() + n * stream.block_bytes))
          << stream.file_name << " block " << n;
    }
  }
  EXPECT_EQ(show::CLIP_STREAM_FILE.block_count * show::CLIP_STREAM_FILE.block_bytes - 1, 2'274'047);
}

TEST(XmsStore, AShortFileIsStoredWithWhatTheBufferHeld) {
  TestPc t;
  // Five blocks of 8,000 bytes take 40,000 of the 40,960 bytes allocated, so the short file is the
  // only irregularity.
  const show::StreamFile stream{"short.dat", 8000, 5, 40, false};
  std::vector<uint8_t> file = stream_bytes(8000 * 2 + 4000);  // two and a half blocks
  t.directory.write(stream.file_name, file);
  ASSERT_TRUE(returns(t, [&] { show::xms_load_stream(stream); }));
  EXPECT_EQ(t.output, "");

  std::span<const uint8_t> block = stored_block(t);
  std::vector<uint8_t> half_read(file.begin() + 8000, file.begin() + 16000);  // block 1 stays in the buffer
  std::copy(file.begin() + 16000, file.end(), half_read.begin());             // under the last 4,000 bytes
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 16000, block.begin()));
  // The third read replaces only the first 4,000 bytes of the buffer and the next two bring
  // nothing, yet each block is still stored, so blocks 2 to 4 are the same.
  for (int n = 2; n < 5; ++n)
    EXPECT_TRUE(std::equal(half_read.begin(), half_read.end(), block.begin() + n * 8000)) << "block " << n;
}

TEST(XmsStore, FailureReports) {
  struct Case {
    const char* what;
    uint32_t free_kb;
    bool driver;
    std::function<void()> program;
    std::string output;
  };
  const show::StreamFile nibble = show::NIBBLE_STREAM_FILE;
  // 1,099 KB is one less than the nibble stream asks for.
  const Case cases[] = {
      {"no driver", 15000, false, [&] { show::xms_load_stream(nibble); }, " No XMS present !!!\n\r"},
      {"allocation refused", 1099, true, [&] { show::xms_load_stream(nibble); }, " XMS alloc error !\n\r"},
      {"store refused", 15000, true,
       [] {
         // 100 KB is 102,400 bytes: blocks 0 to 11 fit, but block 12 would run from 96,000 to
         // 104,000, so the load fails midway.
         show::xms_load_stream({"korvadin.001", 8000, 129, 100, false});
       },
       " XMS FAILURE !\n\r"},
      {"fetch after release", 15000, true,
       [&] {
         show::xms_load_stream(nibble);
         show::xms_free_block();
         show::xms_fetch_block(0, 8000);
       },
       " XMS FAILURE !\n\r"},
      {"release refused", 15000, true,
       [&] {
         show::xms_load_stream(nibble);
         show::xms_free_block();
         show::xms_free_block();
       },
       "00A2 XMS alloc error !\n\r"},
  };
  for (const Case& c : cases) {
    machine::MachineConfig config = small_xms(c.free_kb);
    config.xms_present = c.driver;
    TestPc t(config);
    // Written for every case, so that a missing file cannot be what ends the program.
    t.directory.write("korvadin.001", stream_bytes(129 * 8000));
    EXPECT_FALSE(returns(t, c.program)) << c.what;
    EXPECT_EQ(t.output, c.output) << c.what;
    EXPECT_EQ(t.machine.vga->mode(), machine::Vga::Mode::Text) << c.what;
  }
}

TEST(XmsStore, AMissingFileEndsAfterTheAllocationAndLeavesItAllocated) {
  TestPc t;
  EXPECT_FALSE(returns(t, [] { show::xms_load_stream(show::NIBBLE_STREAM_FILE); }));
  EXPECT_EQ(t.output, "");
  // The handle is still in use because the allocation comes before the file is opened and this
  // exit does not release it.
  EXPECT_EQ(t.machine.xms->handles_in_use(), 1u);
  EXPECT_EQ(stored_block(t).size(), 1100u * 1024);
}

TEST(XmsStore, FreeingGivesTheMemoryBackForTheNextStream) {
  // The clip alone needs at least 2,221 KB, so with the first stream's 1,100 KB still held its
  // allocation would be refused.
  TestPc t(small_xms(2300));  // room for one stream at a time only
  t.directory.write("korvadin.001", stream_bytes(129 * 8000));
  t.directory.write("korvadin.002", stream_bytes(329 * 6912));
  ASSERT_TRUE(returns(t, [] {
    show::xms_load_stream(show::NIBBLE_STREAM_FILE);
    show::xms_free_block();
    show::xms_load_stream(show::CLIP_STREAM_FILE);
    show::xms_free_block();
  })) << t.output;
  EXPECT_EQ(t.machine.xms->handles_in_use(), 0u);
  EXPECT_EQ(t.machine.xms->free_kb(), 2300u);
}
