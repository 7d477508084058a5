// The landscape the clip flies over: a tiling heightmap with its lighting baked in (the sun's
// angle, cast shadows and the ground's brightness), and the cloud layer above it.
#pragma once

#include <vector>

#include "flight_path.h"

namespace clip {

constexpr int MAP_SIZE = 1024;  // cells per side (a power of two); the map repeats beyond
constexpr double WATER_LEVEL = 20;

// Values on a square grid that repeats, sampled between cells by bilinear interpolation.
class Grid {
 public:
  // `size` must be a power of two.
  Grid(int size, double cell) : size_(size), mask_(size - 1), cell_(cell), values_(size_t(size) * size, 0.0f) {}
  float& at(int x, int y) { return values_[index(x, y)]; }
  float at(int x, int y) const { return values_[index(x, y)]; }
  double sample(double x, double y) const;
  int size() const { return size_; }
  double cell() const { return cell_; }

 private:
  size_t index(int x, int y) const { return size_t(y & mask_) * size_t(size_) + size_t(x & mask_); }
  int size_;
  int mask_;
  double cell_;
  std::vector<float> values_;
};

struct Vec3 {
  double x, y, z;
};

// The direction the sunlight comes from (a unit vector pointing at the sun).
Vec3 sun_direction();

struct Landscape {
  Grid height{MAP_SIZE, 1};  // ground height; below WATER_LEVEL is sea or river
  Grid light{MAP_SIZE, 1};   // brightness 0..1 of the ground as the sun lights it
  Grid clouds{512, 2};       // cloud density 0..1 over the same repeating area
};

// The ground shaped for the flight: the sea it starts over, the peak it circles and the canyon
// it follows. Lifts the flight where the ground would come too close.
Landscape build_landscape(FlightPath& path);

}  // namespace clip
