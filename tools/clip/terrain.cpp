#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "noise.h"

namespace clip {

namespace {

constexpr double PEAK_HEIGHT = 165;
constexpr double PEAK_WIDTH = 50;
constexpr double PLATEAU_HEIGHT = 95;
constexpr double CANYON_REACH = 170;
constexpr int MAX_SHADOW_STEPS = 400;  // how far the canyon's plateau spreads from the river

double smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Distance on the repeating map.
double wrapped_distance(Vec2 a, Vec2 b) {
  double dx = std::remainder(a.x - b.x, double(MAP_SIZE));
  double dy = std::remainder(a.y - b.y, double(MAP_SIZE));
  return std::hypot(dx, dy);
}

double natural_height(double x, double y, const FlightPath& path) {
  double rolling = fractal_noise(x, y, 256, 8, MAP_SIZE, 11);
  double ridges = 1 - std::fabs(2 * fractal_noise(x, y, 128, 7, MAP_SIZE, 23) - 1);
  double from_peak = wrapped_distance({x, y}, path.peak());
  double mountains = 1 - 0.7 * smoothstep(150, 420, from_peak);
  double h = 15 + (rolling - 0.5) * 110 + ridges * ridges * 75 * mountains;
  h += PEAK_HEIGHT * std::exp(-from_peak * from_peak / (2 * PEAK_WIDTH * PEAK_WIDTH));
  double coast = smoothstep(
      150, 330, wrapped_distance({x, y}, path.sea_centre()) + 60 * (fractal_noise(x, y, 64, 4, MAP_SIZE, 31) - 0.5));
  return lerp(WATER_LEVEL - 25, h, coast);
}

// For every cell: how far the nearest canyon stretch of the track is, and how much of a canyon
// it makes.
struct CanyonInfluence {
  std::vector<float> distance;
  std::vector<float> weight;
};

CanyonInfluence canyon_influence(const FlightPath& path) {
  size_t cells = size_t(MAP_SIZE) * MAP_SIZE;
  CanyonInfluence influence{std::vector<float>(cells, std::numeric_limits<float>::max()),
                            std::vector<float>(cells, 0.0f)};
  const int reach = int(CANYON_REACH);
  constexpr int MASK = MAP_SIZE - 1;
  for (const TrackSample& sample : path.track(0.5)) {
    if (sample.canyon <= 0) continue;
    int cx = int(std::floor(sample.at.x)), cy = int(std::floor(sample.at.y));
    for (int dy = -reach; dy <= reach; ++dy) {
      double ey = cy + dy + 0.5 - sample.at.y;
      for (int dx = -reach; dx <= reach; ++dx) {
        size_t i = size_t((cy + dy) & MASK) * MAP_SIZE + size_t((cx + dx) & MASK);
        double ex = cx + dx + 0.5 - sample.at.x;
        float squared = float(ex * ex + ey * ey);
        if (squared < influence.distance[i]) {
          influence.distance[i] = squared;
          influence.weight[i] = float(sample.canyon);
        }
      }
    }
  }
  for (float& d : influence.distance) d = std::sqrt(d);
  return influence;
}

void light_ground(Landscape& land) {
  Vec3 sun = sun_direction();
  double sun_flat = std::hypot(sun.x, sun.y);
  double rise_per_step = sun.z / sun_flat;
  double highest = WATER_LEVEL;
  for (int y = 0; y < MAP_SIZE; ++y)
    for (int x = 0; x < MAP_SIZE; ++x) highest = std::max(highest, double(land.height.at(x, y)));
  for (int y = 0; y < MAP_SIZE; ++y) {
    for (int x = 0; x < MAP_SIZE; ++x) {
      double h = land.height.at(x, y);
      double nx = -(land.height.at(x + 1, y) - land.height.at(x - 1, y)) / 2;
      double ny = -(land.height.at(x, y + 1) - land.height.at(x, y - 1)) / 2;
      double norm = std::sqrt(nx * nx + ny * ny + 1);
      double up = 1 / norm;
      double lambert = std::max(0.0, (nx * sun.x + ny * sun.y + sun.z) / norm);
      // Cast shadows: walk towards the sun until the ground rises above the ray (far enough for
      // the highest ground to reach, and no further than the shadows need to be long).
      double lit = 1;
      double rx = x, ry = y, rz = std::max(h, WATER_LEVEL) + 0.5;
      for (int step = 0; step < MAX_SHADOW_STEPS && rz < highest; ++step) {
        rx += sun.x / sun_flat, ry += sun.y / sun_flat, rz += rise_per_step;
        if (land.height.at(int(std::floor(rx)), int(std::floor(ry))) > rz) {
          lit = 0.55;
          break;
        }
      }
      double albedo;
      if (h < WATER_LEVEL + 2.5)
        albedo = 0.78;  // sand and shingle along the water
      else if (h > 118 && up > 0.75)
        albedo = 0.97;  // snow on the high flats
      else if (up > 0.86 && h < 95)
        albedo = 0.42;  // grass and scrub
      else              // rock, in bands of lighter and darker strata
        albedo = 0.6 * (0.72 + 0.4 * (0.5 + 0.5 * std::sin(h * 0.5 + 3 * value_noise(x, y, 64, MAP_SIZE, 43))));
      albedo *= 0.82 + 0.36 * value_noise(x, y, 4, MAP_SIZE, 41);
      land.light.at(x, y) = float(std::clamp(albedo * (0.3 + 0.8 * lambert * lit), 0.0, 1.0));
    }
  }
}

}  // namespace

double Grid::sample(double x, double y) const {
  double gx = x / cell_, gy = y / cell_;
  int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  double fx = gx - ix, fy = gy - iy;
  double top = at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx;
  double bottom = at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

Vec3 sun_direction() {
  Vec3 toward{0.55, 0.75, 0.24};
  double length = std::sqrt(toward.x * toward.x + toward.y * toward.y + toward.z * toward.z);
  return {toward.x / length, toward.y / length, toward.z / length};
}

Landscape build_landscape(FlightPath& path) {
  Landscape land;
  CanyonInfluence influence = canyon_influence(path);
  for (int y = 0; y < MAP_SIZE; ++y) {
    for (int x = 0; x < MAP_SIZE; ++x) {
      size_t i = size_t(y) * MAP_SIZE + size_t(x);
      double h = natural_height(x + 0.5, y + 0.5, path);
      double weight = influence.weight[i];
      if (weight > 0) {
        // A plateau cut by a winding river: walls rise from the water to the plateau's edge.
        // The canyon narrows and widens along its course, and its walls are ragged.
        double width = 0.65 + 0.7 * value_noise(x, y, 128, MAP_SIZE, 47);
        double d = influence.distance[i] / width + 14 * (fractal_noise(x, y, 32, 4, MAP_SIZE, 53) - 0.5);
        double plateau = PLATEAU_HEIGHT + 25 * (fractal_noise(x, y, 64, 5, MAP_SIZE, 59) - 0.5);
        double spread = weight * (1 - smoothstep(70, CANYON_REACH, d));
        double raised = lerp(h, std::max(h, plateau), spread);
        double wall = smoothstep(13, 38, d);
        double terrace = 0.12 * std::sin(d * 0.45);  // bands in the rock
        h = lerp(raised, lerp(WATER_LEVEL - 6, raised, std::clamp(wall + terrace * wall * (1 - wall), 0.0, 1.0)),
                 weight);
      }
      land.height.at(x, y) = float(h);
    }
  }
  path.keep_clear_of([&](double x, double y) { return std::max(land.height.sample(x, y), WATER_LEVEL); });
  light_ground(land);
  for (int y = 0; y < land.clouds.size(); ++y) {
    for (int x = 0; x < land.clouds.size(); ++x) {
      double density = fractal_noise(x * 2.0, y * 2.0, 128, 6, MAP_SIZE, 71);
      land.clouds.at(x, y) = float(smoothstep(0.52, 0.72, density));
    }
  }
  return land;
}

}  // namespace clip
