/*
 * Draws a moving fractal into a one-bit bitmap in the work buffer and copies each finished step to
 * one of four video planes in turn. A morph step clears the bitmap, plots points until the timer
 * ticks, shows the result and moves the shape on; the filling-in steps that follow leave out the
 * clearing and the moving. The point, the random words and the plane mask live in fractal_state,
 * so each step continues where the last one stopped. The video mode, palette and first shape must
 * be in place before the first morph.
 */
#include "show/scenes/fractal_scene.h"

#include "machine/pc.h"
#include "show/display/vga_primitives.h"
#include "show/program/memory_map.h"
#include "show/program/tick_count.h"
#include "show/scenes/fractal_shapes.h"

namespace show {

FractalState fractal_state;

namespace {

constexpr int ACCUMULATION_STEPS = 30;

// Where a point lands: 16 columns and 32 rows per unit, (0, 0) at column 160, row 50.
constexpr int X_SHIFT = 12;
constexpr int Y_SHIFT = 11;
// The shifts and the origin together put the point (1.0, 1.0) at column 160 + 16 = 176, row 50 +
// 32 = 82.
constexpr uint16_t ORIGIN_COLUMN = 160;
constexpr uint16_t ORIGIN_ROW = 50;

constexpr uint8_t NO_SCAN_DOUBLING = 0x00;
constexpr uint8_t FIRST_PLANE = 0x01;
constexpr uint8_t PAST_LAST_PLANE = 0x10;
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
// The planar mode's attribute controller sends colours 0..7 to DAC entries 0..7 and colours
// 8..15 to entries 10h..17h.
constexpr uint8_t DAC_LOW_COLOURS = 0x00;
constexpr uint8_t DAC_HIGH_COLOURS = 0x10;
constexpr int COLOURS_PER_BLOCK = 8;

constexpr machine::FarPtr SCREEN{0xA000, 0};
constexpr uint16_t SCREEN_ROW_BYTES = BITMAP_COLUMNS / 8;

// One 16-bit write reaches both sequencer ports: the low byte selects the register, the high byte
// holds the planes.
void set_map_mask(uint8_t planes) {
  machine::pc().out16(SEQUENCER_INDEX, uint16_t(SEQUENCER_MAP_MASK | (planes << 8)));
}

// The DAC moves to its next entry by itself after three components, so the index is written once
// per block of eight.
void upload_colours(uint8_t first_entry, int first_colour) {
  machine::Pc& pc = machine::pc();
  pc.out8(DAC_WRITE_INDEX, first_entry);
  for (int colour = first_colour; colour < first_colour + COLOURS_PER_BLOCK; ++colour)
    for (uint8_t component : FRACTAL_PALETTE[size_t(colour)]) pc.out8(DAC_DATA, component);
}

void upload_fractal_palette() {
  upload_colours(DAC_LOW_COLOURS, 0);
  upload_colours(DAC_HIGH_COLOURS, COLOURS_PER_BLOCK);
}

// Sets the point's pixel; a point that lands outside the bitmap is left out.
void set_bitmap_pixel(uint8_t* bitmap, FractalPoint point) {
  // A negative position wraps to a large unsigned number, so one comparison rejects both sides: x
  // = -11.0 gives -16, which becomes 65520.
  uint16_t column = uint16_t((point.x >> X_SHIFT) + ORIGIN_COLUMN);
  uint16_t row = uint16_t((point.y >> Y_SHIFT) + ORIGIN_ROW);
  if (column >= BITMAP_COLUMNS || row >= BITMAP_ROWS) return;
  bitmap[row * BITMAP_ROW_BYTES + column / 8] |= uint8_t(0x80 >> (column % 8));
}

}  // namespace

void run_fractal_scene() {
  set_video_mode(MODE_PLANAR16);
  set_max_scan_line(NO_SCAN_DOUBLING);
  set_map_mask(FIRST_PLANE);
  upload_fractal_palette();
  tick_count.set(0);
  fractal_state.current_shape = SHAPES[0];
  for (int k = 1; k <= LAST_SHAPE; ++k) morph_to_shape(k);
}

void morph_to_shape(int k) {
  // The increments start from the shape actually reached, not from SHAPES[k - 1], so the rounding
  // of one morph does not add to that of the next.
  fractal_state.shape_step = morph_increments(fractal_state.current_shape, SHAPES[size_t(k)]);
  for (int step = 0; step < MORPH_STEPS; ++step) {
    clear_bitmap();
    plot_points();
    show_bitmap();
    add_increments(fractal_state.current_shape, fractal_state.shape_step);
  }
  // Without clearing, the points gather on top of those from the last morph step, and the picture
  // grows denser.
  for (int step = 0; step < ACCUMULATION_STEPS; ++step) {
    plot_points();
    show_bitmap();
  }
}

void plot_points() {
  machine::Pc& pc = machine::pc();
  // The count restarts here because the loop below ends only when it reads 1; something else has
  // to advance it meanwhile.
  tick_count.set(0);
  const IfsShape shape = fractal_state.current_shape;
  uint8_t* bitmap = work_buffer();
  FractalPoint point = fractal_state.fractal_point;
  // At least one point, and then as many as the processor manages before the next tick.
  do {
    point = chaos_step(shape, point, fractal_state.fractal_rng.next_byte());
    set_bitmap_pixel(bitmap, point);
    fractal_state.fractal_point = point;
    pc.cpu_cycles(POINT_CYCLES);
  } while (tick_count.get() != 1);
}

void clear_bitmap() { machine::pc().fill(WORK_BUFFER, 0, BITMAP_BYTES); }

void show_bitmap() {
  // The mask moves before the copy: starting from 1, the steps go to planes 2, 4, 8, 1 and so on,
  // each replacing the picture from four steps earlier.
  fractal_state.plane_mask = uint8_t(fractal_state.plane_mask << 1);
  if (fractal_state.plane_mask == PAST_LAST_PLANE) fractal_state.plane_mask = FIRST_PLANE;
  set_map_mask(fractal_state.plane_mask);
  const uint8_t* bitmap = work_buffer();
  machine::Pc& pc = machine::pc();
  // Rows are copied one by one because they lie 64 bytes apart in the bitmap but 40 on the screen.
  for (uint16_t row = 0; row < BITMAP_ROWS; ++row)
    pc.copy_in(machine::FarPtr{SCREEN.segment, uint16_t(row * SCREEN_ROW_BYTES)}, bitmap + row * BITMAP_ROW_BYTES,
               SCREEN_ROW_BYTES);
}

}  // namespace show
