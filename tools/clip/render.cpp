#include "render.h"

#include <algorithm>
#include <cmath>

namespace clip {

namespace {

constexpr double PI = 3.14159265358979323846;

// Each stored pixel is shown two columns wide and four scan lines tall on a 4:3 screen: 1.2
// times as tall as wide. The picture is drawn on a canvas of square units, larger than the
// frame so that a banked frame still finds picture in its corners, then sampled four by four
// per frame pixel.
constexpr double PIXEL_ASPECT = 1.2;
constexpr int SUBSAMPLES = 4;
constexpr int OUT_WIDTH = FRAME_WIDTH * SUBSAMPLES;
constexpr int OUT_HEIGHT = FRAME_HEIGHT * SUBSAMPLES;
constexpr int CANVAS_WIDTH = 512;
constexpr int CANVAS_HEIGHT = 480;
constexpr double HORIZONTAL_FIELD_OF_VIEW = 70 * PI / 180;
const double FOCAL = (OUT_WIDTH / 2.0) / std::tan(HORIZONTAL_FIELD_OF_VIEW / 2);

constexpr double FAR_DISTANCE = 1100;
constexpr double FOG_DISTANCE = 650;
constexpr double CLOUD_ALTITUDE = 420;
constexpr double CLOUD_FAR = 2600;

double smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Vec3 normalised(Vec3 v) {
  double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// Brightness of the open sky in a direction: light at the horizon, deeper overhead, and the
// low sun with its glow.
double sky(Vec3 direction) {
  double brightness = lerp(0.80, 0.36, smoothstep(-0.02, 0.55, direction.z));
  Vec3 sun = sun_direction();
  double towards_sun = std::max(0.0, direction.x * sun.x + direction.y * sun.y + direction.z * sun.z);
  brightness += 0.16 * std::pow(towards_sun, 6) + 0.3 * std::pow(towards_sun, 80);
  if (towards_sun > 0.9993) brightness = 1;
  return std::min(brightness, 1.0);
}

class Canvas {
 public:
  Canvas() : pixels_(size_t(CANVAS_WIDTH) * CANVAS_HEIGHT, 0.0f) {}
  float& at(int x, int y) { return pixels_[size_t(y) * CANVAS_WIDTH + size_t(x)]; }
  double sample(double x, double y) const {
    x = std::clamp(x - 0.5, 0.0, CANVAS_WIDTH - 1.001);
    y = std::clamp(y - 0.5, 0.0, CANVAS_HEIGHT - 1.001);
    int ix = int(x), iy = int(y);
    double fx = x - ix, fy = y - iy;
    auto p = [&](int px, int py) { return double(pixels_[size_t(py) * CANVAS_WIDTH + size_t(px)]); };
    return lerp(lerp(p(ix, iy), p(ix + 1, iy), fx), lerp(p(ix, iy + 1), p(ix + 1, iy + 1), fx), fy);
  }

 private:
  std::vector<float> pixels_;
};

struct Camera {
  Vec3 at;
  Vec2 forward, right;
  double horizon_row;  // on the canvas
};

// Column by column, near to far: each ground sample that rises above what the column already
// shows fills the rows up to it. What no ground covers is sky.
void draw_canvas(const Landscape& land, const Camera& camera, Canvas& canvas) {
  for (int column = 0; column < CANVAS_WIDTH; ++column) {
    double lateral = (column + 0.5 - CANVAS_WIDTH / 2.0) / FOCAL;
    Vec2 ray = camera.forward + camera.right * lateral;
    double ray_length = ray.length();
    int lowest_free = CANVAS_HEIGHT;  // rows from here down are drawn
    Vec3 horizon_direction = normalised({ray.x, ray.y, 0});
    double haze = sky(horizon_direction);
    for (double z = 1; z < FAR_DISTANCE && lowest_free > 0; z += 0.25 + z * 0.005) {
      Vec2 p{camera.at.x + ray.x * z, camera.at.y + ray.y * z};
      double ground = land.height.sample(p.x, p.y);
      bool water = ground < WATER_LEVEL;
      double surface = std::max(ground, WATER_LEVEL);
      double row = camera.horizon_row - (surface - camera.at.z) * FOCAL / z;
      if (row >= lowest_free) continue;
      double brightness;
      if (water) {
        // The water mirrors the sky, broken up a little by ripples.
        Vec3 view = normalised({ray.x * z, ray.y * z, surface - camera.at.z});
        double ripple = 0.5 + 0.5 * std::sin(p.x * 0.9 + 2.1 * std::sin(p.y * 0.37)) * std::sin(p.y * 0.7);
        brightness = 0.1 + 0.72 * sky({view.x, view.y, -view.z}) * (0.8 + 0.3 * ripple);
      } else {
        brightness = land.light.sample(p.x, p.y);
      }
      double distance = z * ray_length;
      brightness = lerp(brightness, haze, 1 - std::exp(-distance / FOG_DISTANCE));
      int top = std::max(0, int(std::ceil(row)));
      for (int y = top; y < lowest_free; ++y) canvas.at(column, y) = float(brightness);
      lowest_free = top;
    }
    for (int y = 0; y < lowest_free; ++y) {
      Vec3 direction = normalised({ray.x, ray.y, (camera.horizon_row - (y + 0.5)) / FOCAL});
      double brightness = sky(direction);
      if (direction.z > 0.01) {
        double reach = (CLOUD_ALTITUDE - camera.at.z) / direction.z;
        double flat_distance = reach * std::hypot(direction.x, direction.y);
        if (flat_distance < CLOUD_FAR) {
          double density = land.clouds.sample(camera.at.x + direction.x * reach, camera.at.y + direction.y * reach);
          density *= 1 - smoothstep(CLOUD_FAR * 0.35, CLOUD_FAR, flat_distance);
          brightness = lerp(brightness, 0.7 + 0.25 * density, 0.85 * density);
        }
      }
      canvas.at(column, y) = float(brightness);
    }
  }
}

}  // namespace

std::vector<uint8_t> render_frame(const Landscape& land, const Pose& pose) {
  const double out_physical_height = OUT_HEIGHT * PIXEL_ASPECT;
  Camera camera;
  camera.at = {pose.at.x, pose.at.y, pose.altitude};
  camera.forward = {std::cos(pose.heading), std::sin(pose.heading)};
  camera.right = {std::sin(pose.heading), -std::cos(pose.heading)};
  camera.horizon_row = CANVAS_HEIGHT / 2.0 + (pose.horizon - 0.5) * out_physical_height;
  Canvas canvas;
  draw_canvas(land, camera, canvas);

  // Sample the canvas turned by the bank: in a left bank the horizon drops to the right.
  double cos_roll = std::cos(pose.roll), sin_roll = std::sin(pose.roll);
  std::vector<uint8_t> frame(size_t(FRAME_WIDTH) * FRAME_HEIGHT);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      double sum = 0;
      for (int sy = 0; sy < SUBSAMPLES; ++sy) {
        for (int sx = 0; sx < SUBSAMPLES; ++sx) {
          double px = x * SUBSAMPLES + sx + 0.5 - OUT_WIDTH / 2.0;
          double py = (y * SUBSAMPLES + sy + 0.5 - OUT_HEIGHT / 2.0) * PIXEL_ASPECT;
          sum += canvas.sample(CANVAS_WIDTH / 2.0 + cos_roll * px + sin_roll * py,
                               CANVAS_HEIGHT / 2.0 - sin_roll * px + cos_roll * py);
        }
      }
      double brightness = sum / (SUBSAMPLES * SUBSAMPLES) * pose.brightness;
      frame[size_t(y) * FRAME_WIDTH + x] =
          uint8_t(std::clamp(int(std::lround(brightness * (GREY_LEVELS - 1))), 0, GREY_LEVELS - 1));
    }
  }
  return frame;
}

}  // namespace clip
