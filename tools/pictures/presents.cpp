// The word presents: pearl-white italic lettering with a blue glow and a horizontal light streak on
// black, mirrored faintly in a dark floor. 253 colours.
#include "designs.h"
#include "lettering.h"
#include "surfaces.h"

namespace pictures {

namespace {

// Runs from the top of the ink (0) to its bottom (1).
const std::vector<ColourStop> PEARL = {
    {0.00F, {1.00F, 1.00F, 1.00F}},
    {0.55F, {0.88F, 0.92F, 1.00F}},
    {1.00F, {0.62F, 0.70F, 1.00F}},
};
constexpr Rgb NEAR_GLOW{0.45F, 0.58F, 1.00F};
constexpr Rgb FAR_GLOW{0.30F, 0.18F, 0.85F};
constexpr Rgb MIRROR_TINT{0.75F, 0.82F, 1.00F};
constexpr Rgb STREAK{0.55F, 0.70F, 1.00F};

}  // namespace

IndexedPicture draw_presents() {
  Image canvas(CANVAS_WIDTH, CANVAS_HEIGHT);
  const Lettering word =
      set_text(CANVAS_WIDTH, CANVAS_HEIGHT, "presents", {"P052-Italic.otf", 78.0F * OVERSAMPLE, 1.5F * OVERSAMPLE},
               {CANVAS_WIDTH / 2.0F, CANVAS_HEIGHT * 0.46F});
  const BevelledShape shape(word.coverage, 1.5F * OVERSAMPLE);
  const float top = static_cast<float>(word.ink.top);
  const float span = static_cast<float>(word.ink.bottom - word.ink.top);
  // Eight canvas rows, or two screen rows, below the baseline, which leaves a small gap between
  // the word and its reflection.
  const int mirror_line = word.baseline + 2 * OVERSAMPLE;
  const Normal light{-0.5F, -0.7F, 0.5F};
  // Takes the row of the letter itself, so a reflected pixel gets the shade and bevel of the point
  // it mirrors.
  auto letter_colour = [&](int x, int y) {
    const Normal n = shape.normal(x, y);
    const float lit = std::max(0.0F, n.x * light.x + n.y * light.y + n.z * light.z);
    return gradient(PEARL, (static_cast<float>(y) - top) / span) * (0.72F + 0.4F * lit);
  };
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const float coverage = word.coverage.at(x, y);
      if (coverage > 0) canvas.blend(x, y, letter_colour(x, y), coverage);
      // The floor below mirrors the word, fading with depth.
      const int mirrored = 2 * mirror_line - y;
      // With the line at row 500, row 510 shows row 490. Far below the line the mirrored row would
      // be negative, outside the field.
      if (y > mirror_line && mirrored >= 0) {
        const float reflected = word.coverage.at(x, mirrored);
        // Starts at 0.32 at the line and reaches nothing after nine tenths of the word's height.
        const float fade = 0.32F * (1 - smoothstep(0, span * 0.9F, static_cast<float>(y - mirror_line)));
        if (reflected > 0)
          canvas.blend(x, y, letter_colour(x, mirrored) * MIRROR_TINT * fade, reflected * (1 - coverage));
      }
    }
  }

  // The glow is worked out after the reduction, so the blur sizes and streak distances below are
  // in screen pixels.
  Image screen = downsample(canvas, OVERSAMPLE);
  const Field coverage = downsample(word.coverage, OVERSAMPLE);
  const Field near_glow = blur(coverage, 2.0F);
  const Field far_glow = blur(coverage, 10.0F);
  // The ink box is in canvas pixels, so it is scaled down to match the screen rows.
  const float streak_y = (static_cast<float>(word.ink.top) + span * 0.62F) / OVERSAMPLE;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const float dx = std::abs(static_cast<float>(x) - SCREEN_WIDTH / 2.0F);
      const float dy = std::abs(static_cast<float>(y) - streak_y);
      // A thin bright core plus a wide dim one: three rows off the axis the core is down to 0.0025
      // while the wide part still gives about 0.1.
      const float streak =
          std::exp(-dy * dy / 1.5F) * std::exp(-dx / 70.0F) + 0.18F * std::exp(-dy / 5.0F) * std::exp(-dx / 120.0F);
      const Rgb light_around =
          NEAR_GLOW * (near_glow.at(x, y) * 0.9F) + FAR_GLOW * (far_glow.at(x, y) * 1.6F) + STREAK * streak;
      // Light is added only where the letters leave room, so it seems to come from behind them and
      // does not wash out their shading.
      screen.add(x, y, light_around * (1 - coverage.at(x, y)));
    }
  }
  // Dithering by a full DAC step breaks up bands in the soft glow. The call throws if fewer than
  // 253 distinct colours come out.
  return reduce_to_exact_palette(screen, PRESENTS_COLOURS, 1.0F);
}

}  // namespace pictures
