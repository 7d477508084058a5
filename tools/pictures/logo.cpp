// The makers' logo: the name in bevelled steel on a plain night-blue ground, with a fine rule
// beneath. Sixteen colours.
#include "designs.h"
#include "lettering.h"
#include "surfaces.h"

namespace pictures {

namespace {

constexpr Rgb BACKDROP{0.01F, 0.015F, 0.06F};

// What the polished faces mirror, from the sky above (0) to the ground below (1).
const std::vector<ColourStop> STEEL = {
    {0.00F, {0.96F, 0.98F, 1.00F}}, {0.25F, {0.62F, 0.74F, 0.95F}}, {0.52F, {0.10F, 0.16F, 0.42F}},
    {0.54F, {0.86F, 0.90F, 1.00F}}, {0.75F, {0.45F, 0.53F, 0.78F}}, {1.00F, {0.18F, 0.22F, 0.45F}},
};

}  // namespace

IndexedPicture draw_logo() {
  Image canvas(CANVAS_WIDTH, CANVAS_HEIGHT, BACKDROP);
  const Lettering word =
      set_text(CANVAS_WIDTH, CANVAS_HEIGHT, "Orvik", {"URWGothic-Demi.otf", 100.0F * OVERSAMPLE, 2.0F * OVERSAMPLE},
               {CANVAS_WIDTH / 2.0F, CANVAS_HEIGHT * 0.45F});
  const BevelledShape shape(word.coverage, 4.0F * OVERSAMPLE);
  const float top = static_cast<float>(word.ink.top);
  const float span = static_cast<float>(word.ink.bottom - word.ink.top);
  const Normal light{-0.45F, -0.6F, 0.66F};
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const float coverage = word.coverage.at(x, y);
      if (coverage <= 0) continue;
      const Normal r = reflect_view(shape.normal(x, y));
      const float u = (static_cast<float>(y) - top) / span + r.y * 0.5F;
      const float highlight = std::pow(std::max(0.0F, r.x * light.x + r.y * light.y + r.z * light.z), 24.0F);
      canvas.blend(x, y, gradient(STEEL, u) + Rgb{1, 1, 1} * highlight, coverage);
    }
  }
  // A fine rule under the name that fades out towards both ends.
  const int rule_top = word.ink.bottom + 10 * OVERSAMPLE;
  for (int y = rule_top; y < rule_top + OVERSAMPLE; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      const float across = std::abs(static_cast<float>(x) / CANVAS_WIDTH - 0.5F) * 2;
      canvas.blend(x, y, STEEL[1].colour, 1 - smoothstep(0.1F, 0.85F, across));
    }
  }
  return reduce_to_exact_palette(downsample(canvas, OVERSAMPLE), LOGO_COLOURS, 0);
}

}  // namespace pictures
