// The three solids of revolution: their stored profiles, the lathe that turns a profile into the
// current mesh, and the vertex normals the shading uses. Runs at scene start and at each change
// of object, never per frame.
#pragma once

#include <array>
#include <cstdint>

#include "show/scenes/3d/mesh.h"

namespace show {

// 16 points (radius, height) in model units; point 0 is the first ring of the mesh.
struct LatheProfile {
  int16_t radius[PROFILE_POINTS];
  int16_t height[PROFILE_POINTS];
};

constexpr int OBJECT_COUNT = 3;
// Two bulbs on a waist, a ring, a goblet.
extern const std::array<LatheProfile, OBJECT_COUNT> OBJECT_PROFILES;

// Fills the vertices and faces of the mesh from OBJECT_PROFILES[object_index] (0..2).
void build_lathe_mesh(int object_index);
// Fills the vertex normals from the current vertices and faces.
void compute_vertex_normals();

}  // namespace show
