#include "tunnel.h"

#include <algorithm>
#include <cmath>

namespace animation {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2 * PI;

// Each stored pixel is shown two columns wide and four scan lines tall on a 4:3 screen, so it
// is 1.2 times as tall as it is wide.
constexpr double PIXEL_ASPECT = 1.2;
constexpr int SUBSAMPLES = 4;  // per axis, to smooth the edges before the 16 levels

// Tunnel geometry, in pixel widths and texture repeats.
constexpr double TUNNEL_RADIUS = 30.0;  // the distance at which one texture repeat fills the view
constexpr double PANELS_AROUND = 12.0;  // wall panels around the circumference
constexpr double PANELS_ALONG = 2.0;    // panels per unit of depth
// Per loop: how far the viewer flies (texture repeats), how far the walls turn, and how often
// the tunnel's mouth wanders round its circle. All whole numbers, so the loop closes.
constexpr double DEPTH_REPEATS_PER_LOOP = 8.0;
constexpr double TURNS_PER_LOOP = 1.0;
constexpr double WANDERS_PER_LOOP = 1.0;
constexpr double WANDER_X = 18.0, WANDER_Y = 10.0;

double fraction(double x) { return x - std::floor(x); }

// Brightness 0..1 of the wall at texture position (u around, v along) seen from `depth` away,
// under a lamp that gives `light`.
double wall(double u, double v, double depth, double light) {
  double across = 0.5 + 0.5 * std::cos(TWO_PI * PANELS_AROUND * u);
  double along = 0.5 + 0.5 * std::cos(TWO_PI * PANELS_ALONG * v);
  double panel = across * along;
  // A thin glowing ring at every whole depth, and a fainter seam between the panels.
  double ring_distance = fraction(v) - 0.5;
  double ring = std::exp(-ring_distance * ring_distance / 0.004);
  double seam_distance = fraction(PANELS_AROUND * u) - 0.5;
  double seam = std::exp(-seam_distance * seam_distance / 0.002);
  double surface = 0.1 + 0.6 * panel + 0.75 * ring + 0.2 * seam;
  // The far end fades into the dark.
  double fog = std::exp(-depth * 0.16);
  return std::clamp(surface * fog * light, 0.0, 1.0);
}

}  // namespace

std::vector<uint8_t> render_tunnel_frame(int frame) {
  double phase = double(((frame % FRAMES_PER_LOOP) + FRAMES_PER_LOOP) % FRAMES_PER_LOOP) / FRAMES_PER_LOOP;
  double centre_x = WANDER_X * std::sin(TWO_PI * WANDERS_PER_LOOP * phase);
  double centre_y = WANDER_Y * std::sin(2 * TWO_PI * WANDERS_PER_LOOP * phase);
  double travel = DEPTH_REPEATS_PER_LOOP * phase;
  double turn = TURNS_PER_LOOP * phase;

  std::vector<uint8_t> levels(size_t(FRAME_WIDTH) * FRAME_HEIGHT);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      double sum = 0;
      for (int sy = 0; sy < SUBSAMPLES; ++sy) {
        for (int sx = 0; sx < SUBSAMPLES; ++sx) {
          double dx = x + (sx + 0.5) / SUBSAMPLES - FRAME_WIDTH / 2.0 - centre_x;
          double dy = (y + (sy + 0.5) / SUBSAMPLES - FRAME_HEIGHT / 2.0 - centre_y) * PIXEL_ASPECT;
          double radius = std::max(std::hypot(dx, dy), 0.5);
          double depth = TUNNEL_RADIUS / radius;
          // The walls twist a little with depth, which makes the straight tunnel feel curved.
          double around = std::atan2(dy, dx) / TWO_PI;
          double u = around + turn + 0.03 * depth;
          double v = depth + travel;
          // A lamp circles the tunnel the other way, once per loop.
          double light = 0.6 + 0.5 * std::cos(TWO_PI * (around + phase));
          sum += wall(u, v, depth, light);
        }
      }
      // A little lift keeps the middle levels from crowding into the dark.
      double brightness = std::pow(sum / (SUBSAMPLES * SUBSAMPLES), 0.85);
      levels[size_t(y) * FRAME_WIDTH + x] = uint8_t(std::clamp(int(brightness * (LEVELS - 1) + 0.5), 0, LEVELS - 1));
    }
  }
  return levels;
}

std::vector<uint8_t> pack_nibbles(const std::vector<uint8_t>& levels) {
  std::vector<uint8_t> packed(levels.size() / 2);
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t((levels[2 * i] & 0x0F) | (levels[2 * i + 1] << 4));
  return packed;
}

}  // namespace animation
