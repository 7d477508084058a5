// The title picture: the show's name in chrome over a sunset, with a starry sky above and a glowing
// grid floor running to the horizon. 123 colours.
#include "designs.h"
#include "lettering.h"
#include "surfaces.h"

namespace pictures {

namespace {

constexpr float HORIZON = CANVAS_HEIGHT * 0.64F;
constexpr float SUN_X = CANVAS_WIDTH * 0.5F;
constexpr float SUN_RADIUS = 62.0F * OVERSAMPLE;

const std::vector<ColourStop> SKY = {
    {0.00F, {0.01F, 0.00F, 0.06F}}, {0.45F, {0.10F, 0.02F, 0.24F}}, {0.80F, {0.45F, 0.06F, 0.40F}},
    {0.95F, {0.90F, 0.30F, 0.35F}}, {1.00F, {1.00F, 0.55F, 0.35F}},
};
const std::vector<ColourStop> SUN = {
    {0.00F, {1.00F, 0.95F, 0.55F}},
    {0.55F, {1.00F, 0.62F, 0.30F}},
    {1.00F, {0.95F, 0.22F, 0.48F}},
};
// The chrome mirrors a blue sky over a dark, warm ground, with a hard horizon between.
const std::vector<ColourStop> CHROME = {
    {0.00F, {0.10F, 0.20F, 0.62F}}, {0.30F, {0.42F, 0.62F, 0.98F}}, {0.50F, {0.96F, 0.98F, 1.00F}},
    {0.51F, {0.22F, 0.10F, 0.10F}}, {0.70F, {0.62F, 0.32F, 0.22F}}, {1.00F, {1.00F, 0.82F, 0.55F}},
};
constexpr Rgb FLOOR{0.03F, 0.00F, 0.07F};
constexpr Rgb GRID{1.00F, 0.25F, 0.85F};
constexpr Rgb HAZE{0.55F, 0.12F, 0.45F};
constexpr Rgb OUTLINE{0.02F, 0.00F, 0.05F};

// The floor is seen from EYE_HEIGHT above it through a lens of FOCAL_PX; its grid cells are CELL
// wide (floor units).
constexpr float FOCAL_PX = CANVAS_WIDTH * 0.5F;
constexpr float EYE_HEIGHT = 1.0F;
constexpr float CELL = 0.5F;
constexpr float LINE_PX = 1.0F * OVERSAMPLE;

Rgb sky_colour(int x, int y) {
  Rgb colour = gradient(SKY, static_cast<float>(y) / HORIZON);
  const float dx = static_cast<float>(x) - SUN_X;
  const float dy = (static_cast<float>(y) - HORIZON) * PIXEL_ASPECT;
  const float distance = std::sqrt(dx * dx + dy * dy);
  if (distance < SUN_RADIUS) {
    const float height = -dy / SUN_RADIUS;  // 1 at the top of the disc, 0 at the horizon
    // Slits that widen towards the horizon cut the lower half of the disc.
    const float slit_phase = std::fmod(height * 9.0F, 1.0F);
    const bool cut = height < 0.5F && slit_phase < (0.5F - height) * 1.1F;
    if (!cut) colour = gradient(SUN, 1 - height);
  }
  const float glow = std::exp(-std::max(0.0F, distance - SUN_RADIUS) / (30.0F * OVERSAMPLE));
  return colour + Rgb{0.55F, 0.18F, 0.25F} * (glow * 0.45F);
}

// How strongly a pixel lies on a grid line, given its floor position and how much floor one pixel
// spans, so that lines keep one width on screen. Where the cells shrink towards a pixel the lines
// give way to the haze instead of flickering into moire.
float line_strength(float position, float floor_per_px) {
  const float offset_px = std::abs(position / CELL - std::round(position / CELL)) * CELL / floor_per_px;
  const float cells_per_px = floor_per_px / CELL;
  return (1 - smoothstep(LINE_PX * 0.5F, LINE_PX * 1.5F, offset_px)) * (1 - smoothstep(0.02F, 0.12F, cells_per_px));
}

Rgb floor_colour(int x, int y) {
  const float below = static_cast<float>(y) - HORIZON + 0.5F;
  const float depth = FOCAL_PX * EYE_HEIGHT / below;
  const float across = (static_cast<float>(x) + 0.5F - SUN_X) * depth / FOCAL_PX;
  const float lines =
      std::max(line_strength(across, depth / FOCAL_PX), line_strength(depth, depth * depth / (FOCAL_PX * EYE_HEIGHT)));
  const float haze = std::exp(-below / (28.0F * OVERSAMPLE));
  Rgb colour = mix(FLOOR, GRID, lines);
  colour = mix(colour, HAZE, haze);
  // The sun glows on the floor near the horizon.
  const float dx = (static_cast<float>(x) - SUN_X) / (CANVAS_WIDTH * 0.5F);
  return colour + Rgb{0.9F, 0.35F, 0.35F} * (std::exp(-below / (10.0F * OVERSAMPLE)) * std::exp(-dx * dx * 4) * 0.6F);
}

void draw_stars(Image& screen) {
  constexpr int STAR_COUNT = 110;
  constexpr uint32_t SEED = 1994;
  const int horizon_row = static_cast<int>(HORIZON) / OVERSAMPLE;
  for (int i = 0; i < STAR_COUNT; ++i) {
    const int x = static_cast<int>(random_unit(SEED, 3 * i) * SCREEN_WIDTH);
    const int y = static_cast<int>(std::pow(random_unit(SEED, 3 * i + 1), 1.4F) * (horizon_row - 12));
    const float brightness = 0.25F + 0.75F * std::pow(random_unit(SEED, 3 * i + 2), 3.0F);
    const float fade = 1 - smoothstep(0.3F, 0.9F, static_cast<float>(y) / horizon_row);
    const Rgb light = Rgb{0.85F, 0.9F, 1.0F} * (brightness * fade);
    screen.add(x, y, light);
    if (brightness > 0.7F) {
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && nx < SCREEN_WIDTH && ny >= 0) screen.add(nx, ny, light * 0.3F);
      }
    }
  }
}

}  // namespace

IndexedPicture draw_title() {
  Image canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      canvas.at(x, y) = static_cast<float>(y) < HORIZON ? sky_colour(x, y) : floor_colour(x, y);
    }
  }
  Image screen = downsample(canvas, OVERSAMPLE);
  draw_stars(screen);

  const Lettering word = set_text(CANVAS_WIDTH, CANVAS_HEIGHT, "Korvadin",
                                  {"NimbusSans-BoldItalic.otf", 60.0F * OVERSAMPLE, 1.0F * OVERSAMPLE},
                                  {CANVAS_WIDTH / 2.0F, CANVAS_HEIGHT * 0.35F});
  // A soft shadow cast down and to the right, under the lettering's dark rim.
  const Field coverage = downsample(word.coverage, OVERSAMPLE);
  const Field shadow = blur(coverage, 3.0F);
  constexpr int SHADOW_DX = 4, SHADOW_DY = 5;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      screen.blend(x, y, OUTLINE, 0.75F * shadow.clamped(x - SHADOW_DX, y - SHADOW_DY));
    }
  }

  Image letters(CANVAS_WIDTH, CANVAS_HEIGHT);
  Field letter_alpha(CANVAS_WIDTH, CANVAS_HEIGHT);
  const BevelledShape shape(word.coverage, 5.0F * OVERSAMPLE);
  const Field outside = distance_outside(word.coverage);
  const float top = static_cast<float>(word.ink.top);
  const float span = static_cast<float>(word.ink.bottom - word.ink.top);
  const Normal light{-0.4F, -0.7F, 0.6F};
  const float rim = 1.3F * OVERSAMPLE;
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const float coverage_here = word.coverage.at(x, y);
      const float rim_alpha = 1 - smoothstep(rim - 2.0F, rim + 2.0F, outside.at(x, y));
      if (rim_alpha <= 0) continue;
      const Normal r = reflect_view(shape.normal(x, y));
      const float u = (static_cast<float>(y) - top) / span + r.y * 0.45F;
      const float highlight = std::pow(std::max(0.0F, r.x * light.x + r.y * light.y + r.z * light.z), 30.0F);
      const Rgb metal = gradient(CHROME, u) + Rgb{1, 1, 1} * highlight;
      letters.at(x, y) = mix(OUTLINE, metal, coverage_here);
      letter_alpha.at(x, y) = std::max(rim_alpha, coverage_here);
    }
  }
  const Image small_letters = downsample(letters, OVERSAMPLE);
  const Field small_alpha = downsample(letter_alpha, OVERSAMPLE);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const float alpha = small_alpha.at(x, y);
      // The letters image is premultiplied by its alpha through the averaging; undo that.
      if (alpha > 0) screen.blend(x, y, small_letters.at(x, y) * (1 / alpha), alpha);
    }
  }
  return reduce_to_exact_palette(screen, TITLE_COLOURS, 1.2F);
}

}  // namespace pictures
