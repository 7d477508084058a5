// What the 3D engine's work costs the emulated processor, in cycles of a 486: a 32-bit IMUL
// takes about 15 to 25 cycles for the small factors used here, a 32-bit IDIV 43, a 16-bit IDIV
// 27, and a simple register or memory instruction 1 to 3. The figures are per unit of work and
// are charged once per pass (once per polygon in the rasteriser), so that a frame costs what its
// vertices, faces, rows and pixels would have cost. On the 66 MHz default a frame with the object
// in view takes 12 to 19 ms (the two 64,000-byte copies about 3 ms of it), some 50 to 80 frames a
// second: smooth, but the object visibly slows the machine, as it did then.
#pragma once

#include <cstdint>

namespace show {

// Mesh building, at each change of object.
constexpr uint64_t LATHE_VERTEX_CYCLES = 60;     // two multiplies and three stores
constexpr uint64_t MEMBERSHIP_TEST_CYCLES = 10;  // four compares of a face against a vertex
constexpr uint64_t FACE_NORMAL_CYCLES = 450;     // cross product, square root, three divisions

// Transform, every frame.
constexpr uint64_t ROTATION_CYCLES = 400;        // twelve fixed-point multiplies
constexpr uint64_t SHADE_VERTEX_CYCLES = 75;     // three multiplies, shifts, clamp
constexpr uint64_t PROJECT_VERTEX_CYCLES = 300;  // nine multiplies, two divisions
constexpr uint64_t FACE_KEY_CYCLES = 20;         // four loads and adds
constexpr uint64_t SORT_SLOT_CYCLES = 12;        // one step of the insertion sort
constexpr uint64_t SORT_MOVE_CYCLES = 8;         // one slot moved up

// Rasteriser, every frame.
constexpr uint64_t POLYGON_CYCLES = 120;   // bounds, closing the outline
constexpr uint64_t EDGE_CYCLES = 130;      // two divisions and the setup of one edge
constexpr uint64_t EDGE_ROW_CYCLES = 8;    // one table row written
constexpr uint64_t SPAN_CYCLES = 60;       // table reads, the gradient's division, clipping
constexpr uint64_t SPAN_PIXEL_CYCLES = 4;  // two pixels per 16-bit store and two adds

}  // namespace show
