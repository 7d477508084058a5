// The fractal morph scene: twelve two-map shapes drawn by the chaos game in the 320x400 planar
// mode, each morphing into the next, with the last four steps kept in the four planes as trails.
#pragma once

#include <cstdint>

#include "show/scenes/fractal_ifs.h"

namespace show {

// Sets its own video mode, runs the thirteen morphs (about 1,222 timer ticks) and returns with
// the last picture still on screen. Needs the timer service counting tick_count.
void run_fractal_scene();

// The scene's state. Point, random words and plane carry on from step to step and shape to shape.
struct FractalState {
  IfsShape current_shape;
  IfsShape shape_step;  // the increments of the morph in progress
  FractalPoint fractal_point;
  FractalRng fractal_rng;
  uint8_t plane_mask = 1;  // the plane the last step went to: 1, 2, 4 or 8
};
extern FractalState fractal_state;

// The steps the scene is made of.
void morph_to_shape(int k);  // 64 morph steps towards SHAPES[k], then 30 steps of filling in
void plot_points();          // chaos-game points into the bitmap until the next timer tick
void clear_bitmap();
void show_bitmap();  // the bitmap into the next plane

// The one-bit bitmap in the work buffer: 400 rows of 64 bytes, the leftmost pixel in a byte's top
// bit; only columns 0..319 are drawn and shown.
constexpr int BITMAP_COLUMNS = 320;
constexpr int BITMAP_ROWS = 400;
constexpr int BITMAP_ROW_BYTES = 64;
constexpr int BITMAP_BYTES = BITMAP_ROWS * BITMAP_ROW_BYTES;

// What one chaos-game point costs the processor, in cycles: the random byte, four 32-bit
// multiplies with their shifts (most of it), the pixel address and the tick test.
constexpr uint64_t POINT_CYCLES = 170;

}  // namespace show
