#include <array>

#include "machine/pc.h"
#include "show/assets/pictures.h"
#include "show/display/frame_expansion.h"
#include "show/display/frame_streams.h"
#include "show/display/stream_palettes.h"
#include "show/display/vga_primitives.h"
#include "show/program/memory_map.h"
#include "show/xms/xms_store.h"

namespace show {

namespace {

constexpr uint8_t FOUR_SCAN_LINES_PER_ROW = 0x03;
constexpr uint16_t RETRACES_PER_CLIP_FRAME = 10;
constexpr uint16_t SCREEN_SEGMENT = 0xA000;
// Per stored pixel: a load, an add, a shift and a word store.
constexpr uint64_t EXPAND_CYCLES_PER_PIXEL = 8;

std::array<uint8_t, CLIP_DISPLAY_ROW_BYTES> expanded_row;

void draw_clip_frame(const uint8_t* frame) {
  machine::Pc& pc = machine::pc();
  for (int r = 0; r < CLIP_ROWS_SHOWN; ++r) {
    expand_clip_row(frame + r * CLIP_FRAME_WIDTH, expanded_row.data());
    uint16_t offset = uint16_t((CLIP_TOP_ROW + r) * SCREEN_WIDTH + CLIP_LEFT_COLUMN);
    pc.copy_in(machine::FarPtr{SCREEN_SEGMENT, offset}, expanded_row.data(), expanded_row.size());
  }
  pc.cpu_cycles(uint64_t(CLIP_ROWS_SHOWN) * CLIP_PIXELS_SHOWN * EXPAND_CYCLES_PER_PIXEL);
}

}  // namespace

void play_clip(ClipRange range) {
  set_max_scan_line(FOUR_SCAN_LINES_PER_ROW);
  clear_screen();
  upload_palette(CLIP_PALETTE.data());
  // The end frame is compared after each step, so it is never shown.
  int32_t n = range.first_frame;
  do {
    wait_retraces(RETRACES_PER_CLIP_FRAME);
    xms_fetch_block(n, CLIP_STREAM_FILE.block_bytes);
    draw_clip_frame(transfer_buffer());
    n = int32_t(uint32_t(n) + uint32_t(range.step));  // 32-bit wrap-around, never undefined
  } while (n != range.end_frame);
}

}  // namespace show
