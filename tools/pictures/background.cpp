// The backdrop of the 3D scene: a ringed planet and a small moon over a grid floor that runs to a
// glowing horizon, under a sprinkle of stars. The scene keeps palette entries 1..191 for its
// solids, so the picture is drawn in six dim purples only: entry 0 and entries 241..245, from dark
// to light, ordered-dithered between neighbours. Its bottom row is entry 0.
#include "designs.h"
#include "surfaces.h"

namespace pictures {

namespace {

// The colours the scene's own palette gives these entries; the picture's palette repeats them so
// that the picture looks the same on its own.
constexpr int TONE_COUNT = 6;
constexpr uint8_t TONE_INDEX[TONE_COUNT] = {0, 241, 242, 243, 244, 245};
constexpr DacColour TONE_COLOUR[TONE_COUNT] = {{17, 5, 16},  {22, 9, 23},  {23, 12, 27},
                                               {25, 16, 31}, {27, 21, 35}, {30, 26, 39}};
constexpr float BRIGHTEST = TONE_COUNT - 1;

constexpr float HORIZON = SCREEN_HEIGHT * 0.70F;
constexpr float PLANET_X = 238, PLANET_Y = 52, PLANET_RADIUS = 38;
constexpr float MOON_X = 62, MOON_Y = 34, MOON_RADIUS = 9;
// The ring's tilt: its ellipse is this much flatter than wide.
constexpr float RING_FLATNESS = 0.28F;
constexpr float RING_INNER = 1.35F, RING_OUTER = 1.95F;  // in planet radii
constexpr float RING_ANGLE = -0.30F;                     // radians, about the screen normal
// Light falls from the upper left.
constexpr Normal LIGHT{-0.62F, -0.52F, 0.58F};

// The floor seen from EYE_HEIGHT above through a lens of FOCAL_PX; its cells are longer than wide
// so that the lines across still show where they crowd towards the horizon.
constexpr float FOCAL_PX = SCREEN_WIDTH * 0.5F;
constexpr float EYE_HEIGHT = 1.0F;
constexpr float CELL_ACROSS = 0.55F, CELL_DEEP = 1.4F;
constexpr float LINE_PX = 0.8F;
constexpr int FADE_ROWS = 26;  // the floor darkens into entry 0 over the last rows

struct Sphere {
  float x, y, radius;
};

// Brightness 0..BRIGHTEST of a lit ball at a screen position, or a negative value off the ball. The
// point is in display units: rows are stretched by PIXEL_ASPECT.
float sphere_tone(const Sphere& sphere, float x, float y) {
  const float nx = (x - sphere.x) / sphere.radius;
  const float ny = (y - sphere.y) * PIXEL_ASPECT / sphere.radius;
  const float r2 = nx * nx + ny * ny;
  if (r2 > 1) return -1;
  const float nz = std::sqrt(1 - r2);
  const float lit = std::max(0.0F, nx * LIGHT.x + ny * LIGHT.y + nz * LIGHT.z);
  return 0.35F + 4.3F * std::pow(lit, 1.3F);
}

// Position across the ring plane, in planet radii, with the near half (below the planet's middle
// line in the ring's own frame) telling itself apart from the far half.
struct RingPoint {
  float radius;
  bool near_side;
};

RingPoint ring_point(float x, float y) {
  const float dx = (x - PLANET_X) / PLANET_RADIUS;
  const float dy = (y - PLANET_Y) * PIXEL_ASPECT / PLANET_RADIUS;
  const float c = std::cos(RING_ANGLE), s = std::sin(RING_ANGLE);
  const float u = c * dx + s * dy;
  const float v = (-s * dx + c * dy) / RING_FLATNESS;
  return {std::sqrt(u * u + v * v), v > 0};
}

float ring_tone(float radius) {
  if (radius < RING_INNER || radius > RING_OUTER) return -1;
  const float t = (radius - RING_INNER) / (RING_OUTER - RING_INNER);
  // A gap splits the ring in two bands.
  if (t > 0.58F && t < 0.66F) return -1;
  return 1.6F + 1.8F * std::sin(t * 3.14159F) - (t > 0.66F ? 0.5F : 0.0F);
}

float sky_tone(float x, float y) {
  float tone = 1.8F * std::exp(-(HORIZON - y) / 20.0F);
  const Sphere planet{PLANET_X, PLANET_Y, PLANET_RADIUS};
  const Sphere moon{MOON_X, MOON_Y, MOON_RADIUS};
  // A faint halo round the planet.
  const float dx = x - PLANET_X, dy = (y - PLANET_Y) * PIXEL_ASPECT;
  const float from_centre = std::sqrt(dx * dx + dy * dy) / PLANET_RADIUS;
  tone += 0.7F * std::exp(-std::max(0.0F, from_centre - 1) * 6.0F);
  const RingPoint ring = ring_point(x, y);
  const float ring_far = ring.near_side ? -1 : ring_tone(ring.radius);
  if (ring_far >= 0) tone = ring_far;
  const float on_planet = sphere_tone(planet, x, y);
  if (on_planet >= 0) tone = on_planet;
  const float ring_near = ring.near_side ? ring_tone(ring.radius) : -1;
  if (ring_near >= 0) tone = ring_near;
  const float on_moon = sphere_tone(moon, x, y);
  if (on_moon >= 0) tone = on_moon * 0.8F;
  return tone;
}

float line_strength(float position, float cell, float floor_per_px) {
  const float offset_px = std::abs(position / cell - std::round(position / cell)) * cell / floor_per_px;
  const float cells_per_px = floor_per_px / cell;
  return (1 - smoothstep(LINE_PX * 0.5F, LINE_PX * 1.5F, offset_px)) * (1 - smoothstep(0.06F, 0.3F, cells_per_px));
}

float floor_tone(float x, float y) {
  const float below = y - HORIZON;
  const float depth = FOCAL_PX * EYE_HEIGHT / below;
  const float across = (x - SCREEN_WIDTH / 2.0F) * depth / FOCAL_PX;
  const float lines = std::max(line_strength(across, CELL_ACROSS, depth / FOCAL_PX),
                               line_strength(depth, CELL_DEEP, depth * depth / (FOCAL_PX * EYE_HEIGHT)));
  const float glow = std::exp(-below / 6.0F);
  float tone = 3.2F * lines + 1.9F * glow;
  tone *= 1 - smoothstep(SCREEN_HEIGHT - FADE_ROWS, SCREEN_HEIGHT - 1.0F, y);
  return tone;
}

void add_stars(std::vector<float>& tone) {
  constexpr int STAR_COUNT = 70;
  constexpr uint32_t SEED = 245;
  for (int i = 0; i < STAR_COUNT; ++i) {
    const int x = static_cast<int>(random_unit(SEED, 3 * i) * SCREEN_WIDTH);
    const int y = static_cast<int>(random_unit(SEED, 3 * i + 1) * (HORIZON - 16));
    float& here = tone[y * SCREEN_WIDTH + x];
    if (here > 1.2F) continue;  // keep the planet, its ring and the moon clean
    here = 2.0F + 3.0F * random_unit(SEED, 3 * i + 2);
  }
}

}  // namespace

IndexedPicture draw_background() {
  // Tones are averaged over OVERSAMPLE x OVERSAMPLE points per pixel for clean outlines.
  std::vector<float> tone(SCREEN_PIXELS);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      float sum = 0;
      for (int sy = 0; sy < OVERSAMPLE; ++sy) {
        for (int sx = 0; sx < OVERSAMPLE; ++sx) {
          const float px = x + (sx + 0.5F) / OVERSAMPLE, py = y + (sy + 0.5F) / OVERSAMPLE;
          sum += py < HORIZON ? sky_tone(px, py) : floor_tone(px, py);
        }
      }
      tone[y * SCREEN_WIDTH + x] = sum / (OVERSAMPLE * OVERSAMPLE);
    }
  }
  add_stars(tone);

  IndexedPicture picture;
  for (int i = 0; i < TONE_COUNT; ++i) picture.palette[TONE_INDEX[i]] = TONE_COLOUR[i];
  picture.pixels.resize(SCREEN_PIXELS);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const float t = std::clamp(tone[y * SCREEN_WIDTH + x], 0.0F, BRIGHTEST);
      const int level = std::min(static_cast<int>(BRIGHTEST), static_cast<int>(t + ordered_dither(x, y) + 0.5F));
      // The floor has faded to nothing by the last row; the scene relies on that row being entry 0,
      // so it is kept so whatever the dither does.
      picture.pixels[y * SCREEN_WIDTH + x] = TONE_INDEX[y == SCREEN_HEIGHT - 1 ? 0 : level];
    }
  }
  return picture;
}

}  // namespace pictures
