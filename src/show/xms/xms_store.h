// The XmsStore: one block of extended memory holding one frame stream at a time. A stream file
// is read block by block into transfer_buffer and moved up; playback moves one block at a time
// back down into the same buffer. Block n lives at byte offset n x block size. Every failure
// ends the program through fatal_exit.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/pc.h"

namespace show {

struct XmsStore {
  machine::FarPtr xms_entry{};  // the driver's far entry point, asked for before each allocation
  uint16_t xms_handle = 0;      // the one allocated block; both streams share this variable
};
extern XmsStore xms_store;

// A stream file and the extended block it is stored in.
struct StreamFile {
  const char* file_name;
  uint16_t block_bytes;
  int32_t block_count;
  uint16_t size_kb;            // the extended block requested for it
  bool poll_after_each_block;  // keeps the music fed while a long file loads
};

// The animation of 160x100 4-bit frames: 129 blocks (the last is stored but never shown).
constexpr StreamFile NIBBLE_STREAM_FILE{"korvadin.001", 8000, 129, 1100, false};
// The 96x72 grey-level clip: 329 frames.
constexpr StreamFile CLIP_STREAM_FILE{"korvadin.002", 6912, 329, 2300, true};

// Ends the program with " No XMS present !!!" unless an XMS driver answers.
void xms_require_driver();
// Stores the driver's entry point in xms_store.xms_entry.
void xms_get_entry();
// Allocates a new extended block and fills it from the file, block by block.
void xms_load_stream(const StreamFile& stream);
// Moves block n (n x block_bytes from the start of the extended block) into transfer_buffer.
void xms_fetch_block(int32_t n, uint16_t block_bytes);
// Gives the extended block back to the driver.
void xms_free_block();

// What the clip load calls after each block: the player's poll. Set by whoever starts the
// player; nothing is called while it is empty.
void set_stream_load_poll(std::function<void()> poll);

}  // namespace show
