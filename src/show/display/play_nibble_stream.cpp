#include <array>

#include "machine/pc.h"
#include "show/display/frame_expansion.h"
#include "show/display/frame_streams.h"
#include "show/display/stream_palettes.h"
#include "show/display/vga_primitives.h"
#include "show/program/memory_map.h"
#include "show/xms/xms_store.h"

namespace show {

namespace {

constexpr int NIBBLE_FRAMES_SHOWN = 128;  // the stream's 129th block is never shown
constexpr int NIBBLE_PASSES = 4;
constexpr uint8_t FOUR_SCAN_LINES_PER_ROW = 0x03;
constexpr machine::FarPtr SCREEN{0xA000, 0};
// The expansion loop: two nibble splits, two adds and two word stores per source byte.
constexpr uint64_t EXPAND_CYCLES_PER_BYTE = 12;

// The expanded frame before it goes to display memory in one pass.
std::array<uint8_t, NIBBLE_DISPLAY_BYTES> expanded_frame;

}  // namespace

void play_nibble_stream() {
  set_video_mode(MODE_CHAINED256);
  set_max_scan_line(FOUR_SCAN_LINES_PER_ROW);
  upload_palette(NIBBLE_PALETTE.data());
  machine::Pc& pc = machine::pc();
  for (int pass = 0; pass < NIBBLE_PASSES; ++pass) {
    for (int n = 0; n < NIBBLE_FRAMES_SHOWN; ++n) {
      wait_retrace();
      xms_fetch_block(n, NIBBLE_STREAM_FILE.block_bytes);
      expand_nibble_frame(transfer_buffer(), expanded_frame.data());
      pc.cpu_cycles(NIBBLE_FRAME_BYTES * EXPAND_CYCLES_PER_BYTE);
      pc.copy_in(SCREEN, expanded_frame.data(), expanded_frame.size());
    }
  }
}

}  // namespace show
