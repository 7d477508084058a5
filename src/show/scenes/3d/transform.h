// The per-frame transform of the current mesh: rotation by three byte angles, lighting from the
// viewer's direction, perspective projection to the 320x200 screen, and the far-to-near order of
// the faces for the painter's algorithm. Called once per frame in the order declared here.
#pragma once

#include <cstdint>

namespace show {

constexpr int16_t OBJECT_Y = 100;  // screen row of the object's origin
constexpr int32_t FOCAL_SCALE = 128;
constexpr int32_t VIEW_DISTANCE = 100;  // added to the depth before dividing
constexpr uint8_t MAX_SHADE = 62;

// The rotation Rx · Ry · Rz, in 16.16 fixed point, m[row][column].
struct RotationMatrix {
  int32_t m[3][3];
};

// Set by the scene before each frame.
extern uint8_t angle_x;
extern uint8_t angle_y;
extern uint8_t angle_z;
extern int16_t object_x;  // screen column of the object's origin

// Rebuilt by build_rotation every frame.
extern RotationMatrix rotation;

void build_rotation();
void shade_vertices();
void project_vertices();
void sort_faces();

}  // namespace show
