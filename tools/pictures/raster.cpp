/*
 * Samples colour gradients and filters float grids by block averaging, distance transform and
 * blur; the filters return a new grid and leave their input as it was. Distances and blur both
 * split a two-dimensional job into one pass along columns and one along rows, with an intermediate
 * result between them. For distances that intermediate holds squares, because the second pass adds
 * to them, and the root is taken once at the end.
 */
#include "raster.h"

#include <limits>

namespace pictures {

// Needs at least one stop, since front() is read unchecked. Positions beyond either end take the
// end colour.
Rgb gradient(const std::vector<ColourStop>& stops, float position) {
  if (position <= stops.front().position) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (position <= stops[i].position) {
      const ColourStop& a = stops[i - 1];
      const ColourStop& b = stops[i];
      // Position is already known to lie above a.position, so the divisor is positive even where
      // two stops share a position.
      return mix(a.colour, b.colour, (position - a.position) / (b.position - a.position));
    }
  }
  return stops.back().colour;
}

Image downsample(const Image& image, int factor) {
  // Integer division drops the columns and rows left over when the size is no multiple of factor.
  Image result(image.width() / factor, image.height() / factor);
  const float weight = 1.0F / static_cast<float>(factor * factor);
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) {
      Rgb sum;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) sum = sum + image.at(x * factor + dx, y * factor + dy);
      }
      result.at(x, y) = sum * weight;
    }
  }
  return result;
}

Field downsample(const Field& field, int factor) {
  Field result(field.width() / factor, field.height() / factor);
  const float weight = 1.0F / static_cast<float>(factor * factor);
  for (int y = 0; y < result.height(); ++y) {
    for (int x = 0; x < result.width(); ++x) {
      float sum = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) sum += field.at(x * factor + dx, y * factor + dy);
      }
      result.at(x, y) = sum * weight;
    }
  }
  return result;
}

namespace {

// Must stay finite: two infinite samples would make meet() subtract infinity from infinity and
// yield NaN. A grid with no target pixel ends up with distances of about 1e10.
constexpr double FAR_AWAY = 1e20;

// Exact squared distance transform of one line: the lower envelope of the parabolas rooted at each
// sample (Felzenszwalb and Huttenlocher).
void distance_transform_line(const std::vector<double>& in, std::vector<double>& out, std::vector<int>& hull,
                             std::vector<double>& bounds) {
  const int n = static_cast<int>(in.size());
  auto meet = [&](int q, int p) {
    // Where the parabolas of q and p cross: a sample of 8 at q = 4 against 0 at p = 0 gives (8 +
    // 16) / 8 = 3, and there both are 9 high.
    return ((in[q] + static_cast<double>(q) * q) - (in[p] + static_cast<double>(p) * p)) / (2.0 * (q - p));
  };
  int k = 0;
  hull[0] = 0;
  bounds[0] = -std::numeric_limits<double>::infinity();
  bounds[1] = std::numeric_limits<double>::infinity();
  for (int q = 1; q < n; ++q) {
    double s = meet(q, hull[k]);
    // A parabola overtaken at or before its own start never shows in the envelope, so it is
    // popped. The minus infinity in bounds[0] ends this at k = 0.
    while (s <= bounds[k]) {
      --k;
      s = meet(q, hull[k]);
    }
    ++k;
    hull[k] = q;
    bounds[k] = s;
    bounds[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (bounds[k + 1] < q) ++k;
    const double d = q - hull[k];
    out[q] = d * d + in[hull[k]];
  }
}

// Distance from every pixel to the nearest pixel for which `is_target` holds.
template <typename Predicate>
Field distance_to(const Field& shape, Predicate is_target) {
  const int w = shape.width(), h = shape.height();
  std::vector<double> squared(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) squared[y * w + x] = is_target(shape.at(x, y)) ? 0 : FAR_AWAY;
  }
  Field distance(w, h);
  const int longest = std::max(w, h);
  std::vector<double> in(longest), out(longest), bounds(longest + 1);
  std::vector<int> hull(longest);
  for (int x = 0; x < w; ++x) {
    in.resize(h);
    out.resize(h);
    for (int y = 0; y < h; ++y) in[y] = squared[y * w + x];
    distance_transform_line(in, out, hull, bounds);
    for (int y = 0; y < h; ++y) squared[y * w + x] = out[y];
  }
  // Columns left the squared vertical distance in each pixel; rows add the horizontal part. A lone
  // target 3 across and 4 down gives 16, then 9 + 16 = 25, so 5.
  for (int y = 0; y < h; ++y) {
    in.resize(w);
    out.resize(w);
    for (int x = 0; x < w; ++x) in[x] = squared[y * w + x];
    distance_transform_line(in, out, hull, bounds);
    for (int x = 0; x < w; ++x) distance.at(x, y) = static_cast<float>(std::sqrt(out[x]));
  }
  return distance;
}

}  // namespace

Field distance_inside(const Field& shape) {
  return distance_to(shape, [](float v) { return v < 0.5F; });
}

Field distance_outside(const Field& shape) {
  return distance_to(shape, [](float v) { return v >= 0.5F; });
}

Field blur(const Field& field, float sigma) {
  // Three standard deviations each way: sigma 3 gives radius 9 and 19 weights. Sigma must be above
  // 0, or the centre weight is 0 / 0.
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<float> kernel(2 * radius + 1);
  float total = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
    total += kernel[i + radius];
  }
  // Weights summing to 1 keep flat areas at their value despite the cut-off tails.
  for (float& k : kernel) k /= total;
  const int w = field.width(), h = field.height();
  Field across(w, h), result(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] * field.clamped(x + i, y);
      across.at(x, y) = sum;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] * across.clamped(x, y + i);
      result.at(x, y) = sum;
    }
  }
  return result;
}

}  // namespace pictures
