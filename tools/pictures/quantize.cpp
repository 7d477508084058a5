/*
 * Reduces a true-colour picture to a palette of an exact size in which each entry is used. Pixels
 * become DAC colours, with ordered dither if asked for, and the distinct colours are counted; the
 * later stages work on that list, weighted by pixel count, and not on the pixels. Median cut gives
 * a first palette, refine improves it, and assign_every_entry rounds it and settles which entry
 * serves which colour. The entries are finally sorted from dark to light and the pixels renumbered
 * to match.
 */
#include "quantize.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>

namespace pictures {

namespace {

// Green differences show most, blue least.
constexpr float CHANNEL_WEIGHTS[3] = {3, 4, 2};
constexpr int REFINEMENT_ROUNDS = 24;
// A cap on the reseeding, so that a palette that keeps shifting ends in an error and not in an
// endless loop.
constexpr int MAX_RESEED_ROUNDS = 4096;

using Point = std::array<float, 3>;

// A distinct colour in DAC steps, with the number of pixels that have it as its weight.
struct ColourCount {
  Point colour;
  float weight;
};

// Squared and weighted. The root is left out because the results are only compared or scaled by
// pixel counts.
float distance(const Point& a, const Point& b) {
  float sum = 0;
  for (int c = 0; c < 3; ++c) sum += CHANNEL_WEIGHTS[c] * (a[c] - b[c]) * (a[c] - b[c]);
  return sum;
}

// On a tie the lower index wins, so the second of two equal entries gets no colours;
// assign_every_entry relies on this to find duplicates. The palette must not be empty.
int nearest(const std::vector<Point>& palette, const Point& colour) {
  int best = 0;
  float best_distance = distance(palette[0], colour);
  for (int i = 1; i < static_cast<int>(palette.size()); ++i) {
    const float d = distance(palette[i], colour);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

// Median cut: the first palette, which the refinement rounds then improve.
std::vector<Point> median_cut(const std::vector<ColourCount>& colours, int count) {
  std::vector<std::vector<int>> boxes(1);
  boxes[0].resize(colours.size());
  std::iota(boxes[0].begin(), boxes[0].end(), 0);
  // Scores a box by its widest channel, times the root of its pixel count. Over 100 pixels a green
  // range of 10 gives 10 * 4 * 10 = 400 and beats a blue range of 15 with 15 * 2 * 10 = 300. A box
  // with a single colour cannot be split and scores -1.
  auto spread = [&](const std::vector<int>& box, int& widest_channel) {
    float best = -1;
    for (int c = 0; c < 3; ++c) {
      float low = 1e9F, high = -1e9F, weight = 0;
      for (int i : box) {
        low = std::min(low, colours[i].colour[c]);
        high = std::max(high, colours[i].colour[c]);
        weight += colours[i].weight;
      }
      const float score = (high - low) * CHANNEL_WEIGHTS[c] * std::sqrt(weight);
      if (score > best) {
        best = score;
        widest_channel = c;
      }
    }
    return box.size() < 2 ? -1.0F : best;
  };
  while (static_cast<int>(boxes.size()) < count) {
    int chosen = -1, channel = 0;
    float best = 0;
    for (int b = 0; b < static_cast<int>(boxes.size()); ++b) {
      int widest = 0;
      const float score = spread(boxes[b], widest);
      if (score > best) {
        best = score;
        chosen = b;
        channel = widest;
      }
    }
    if (chosen < 0) break;
    std::vector<int>& box = boxes[chosen];
    // Equal values fall back to the index, so the order, and with it the palette, does not depend
    // on how std::sort treats ties.
    std::sort(box.begin(), box.end(), [&](int a, int b) {
      return colours[a].colour[channel] != colours[b].colour[channel]
                 ? colours[a].colour[channel] < colours[b].colour[channel]
                 : a < b;
    });
    float total = 0;
    for (int i : box) total += colours[i].weight;
    float running = 0;
    // Starting at 1 and stopping before the last colour keeps both halves non-empty. With weights
    // 5, 1, 1, 1 half the total is 4, so the first colour already fills the lower box and the
    // other three go to the upper.
    size_t split = 1;
    for (; split < box.size() - 1; ++split) {
      running += colours[box[split - 1]].weight;
      if (running >= total / 2) break;
    }
    std::vector<int> upper(box.begin() + static_cast<long>(split), box.end());
    // Must come before the push_back, which may move the boxes and leave this reference dangling.
    box.resize(split);
    boxes.push_back(std::move(upper));
  }
  // Each entry is the mean of its box weighted by pixels. No box is empty and each colour has at
  // least one pixel, so the division is sound.
  std::vector<Point> palette;
  for (const auto& box : boxes) {
    Point sum{0, 0, 0};
    float weight = 0;
    for (int i : box) {
      for (int c = 0; c < 3; ++c) sum[c] += colours[i].colour[c] * colours[i].weight;
      weight += colours[i].weight;
    }
    palette.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight});
  }
  return palette;
}

// Rounds of k-means: each colour joins its nearest entry, then each entry moves to the weighted
// mean of its colours. An entry that attracts none stays where it is.
void refine(const std::vector<ColourCount>& colours, std::vector<Point>& palette) {
  for (int round = 0; round < REFINEMENT_ROUNDS; ++round) {
    std::vector<Point> sums(palette.size(), Point{0, 0, 0});
    std::vector<float> weights(palette.size(), 0);
    for (const ColourCount& colour : colours) {
      const int i = nearest(palette, colour.colour);
      for (int c = 0; c < 3; ++c) sums[i][c] += colour.colour[c] * colour.weight;
      weights[i] += colour.weight;
    }
    for (size_t i = 0; i < palette.size(); ++i) {
      if (weights[i] > 0) palette[i] = {sums[i][0] / weights[i], sums[i][1] / weights[i], sums[i][2] / weights[i]};
    }
  }
}

// Palette entries are DAC steps; two entries that round alike, or one that no colour is nearest to,
// would leave an index unused. Such an entry is moved onto the worst-served colour of the picture,
// which then is nearest to it, until every entry serves some colour.
std::vector<int> assign_every_entry(const std::vector<ColourCount>& colours, std::vector<Point>& palette) {
  for (Point& entry : palette) {
    for (float& channel : entry) channel = std::round(channel);
  }
  std::vector<int> owner(colours.size());
  for (int round = 0; round < MAX_RESEED_ROUNDS; ++round) {
    std::vector<int> users(palette.size(), 0);
    std::vector<float> error(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
      owner[i] = nearest(palette, colours[i].colour);
      // Weighted by pixels, so a slightly wrong colour over a large area can count as worse served
      // than a stray pixel that is far off.
      error[i] = distance(palette[owner[i]], colours[i].colour) * colours[i].weight;
      ++users[owner[i]];
    }
    const auto unused = std::find(users.begin(), users.end(), 0);
    // The palette has not changed since the owners were found in this round, so the two agree when
    // returned.
    if (unused == users.end()) return owner;
    const auto worst = std::max_element(error.begin(), error.end());
    // The colours are whole DAC steps, so the palette stays whole too. Taking a colour may leave
    // its former entry without any, which is why the next round counts afresh.
    palette[unused - users.begin()] = colours[worst - error.begin()].colour;
  }
  throw std::runtime_error("the palette did not settle");
}

// Serves only to order the entries from dark to light.
float luminance(const Point& colour) { return 0.30F * colour[0] + 0.59F * colour[1] + 0.11F * colour[2]; }

}  // namespace

// Clamps before scaling, so overbright light ends at DAC_MAX; 0.5 becomes 31.5 and rounds to 32.
DacColour to_dac(Rgb colour) {
  auto channel = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * DAC_MAX)); };
  return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

// Returns an offset between -0.5 and 0.5, exclusive and balanced around zero, in a pattern that
// repeats every 8 pixels both ways.
float ordered_dither(int x, int y) {
  // Bayer matrix built from bit interleaving, so it needs no table.
  int value = 0;
  // The lowest bits of x and y land in the highest bits of the value, so direct neighbours differ
  // strongly: (0, 0) gives 0, (1, 0) gives 32 and (0, 1) gives 48, or offsets of about -0.49, 0.01
  // and 0.26.
  for (int bit = 2; bit >= 0; --bit) {
    const int xb = (x >> (2 - bit)) & 1, yb = (y >> (2 - bit)) & 1;
    value |= ((xb ^ yb) << (2 * bit + 1)) | (yb << (2 * bit));
  }
  return (static_cast<float>(value) + 0.5F) / 64.0F - 0.5F;
}

IndexedPicture reduce_to_exact_palette(const Image& picture, int colour_count, float dither) {
  if (colour_count < 1 || colour_count > PALETTE_ENTRIES) throw std::runtime_error("bad palette size");
  // Every pixel is first taken to its (dithered) DAC colour; the distinct ones are what is reduced.
  std::map<std::array<int, 3>, int> index_of;
  std::vector<ColourCount> colours;
  std::vector<int> colour_of_pixel(static_cast<size_t>(picture.width()) * picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb p = picture.at(x, y);
      // Counted in DAC steps and shared by the three channels. At full dither a level of 20.3
      // rounds to 21 where the offset is 0.3 and to 20 where it is -0.3; a dither of 0 leaves
      // plain rounding.
      const float offset = dither * ordered_dither(x, y);
      std::array<int, 3> key{};
      const float channels[3] = {p.r, p.g, p.b};
      for (int c = 0; c < 3; ++c) {
        key[c] = static_cast<int>(
            std::lround(std::clamp(channels[c] * DAC_MAX + offset, 0.0F, static_cast<float>(DAC_MAX))));
      }
      // The size before the push is the position the new colour will take, so the map and the list
      // stay in step.
      auto [it, inserted] = index_of.try_emplace(key, static_cast<int>(colours.size()));
      if (inserted)
        colours.push_back({{static_cast<float>(key[0]), static_cast<float>(key[1]), static_cast<float>(key[2])}, 0});
      colours[it->second].weight += 1;
      colour_of_pixel[y * picture.width() + x] = it->second;
    }
  }
  // With fewer colours than entries some entry could never be used, and the reseeding could not
  // succeed.
  if (static_cast<int>(colours.size()) < colour_count) {
    throw std::runtime_error("the picture has only " + std::to_string(colours.size()) + " colours, " +
                             std::to_string(colour_count) + " are wanted");
  }

  std::vector<Point> palette = median_cut(colours, colour_count);
  refine(colours, palette);
  const std::vector<int> owner = assign_every_entry(colours, palette);

  std::vector<int> order(palette.size());
  std::iota(order.begin(), order.end(), 0);
  // No two entries are equal by now, as one of them would have gone unused, so comparing the
  // channels settles any tie in luminance.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const float la = luminance(palette[a]), lb = luminance(palette[b]);
    return la != lb ? la < lb : palette[a] < palette[b];
  });
  // The inverse of order: if order[0] is 5, rank[5] is 0, and pixels of entry 5 get index 0, the
  // darkest. A palette of at most 256 entries keeps the ranks within a byte.
  std::vector<uint8_t> rank(palette.size());
  IndexedPicture result;
  for (size_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = static_cast<uint8_t>(i);
    const Point& entry = palette[order[i]];
    result.palette[i] = {static_cast<uint8_t>(entry[0]), static_cast<uint8_t>(entry[1]),
                         static_cast<uint8_t>(entry[2])};
  }
  result.pixels.resize(colour_of_pixel.size());
  // Goes from the pixel to its distinct colour, to the entry that serves it, to that entry's
  // sorted place.
  for (size_t i = 0; i < colour_of_pixel.size(); ++i) result.pixels[i] = rank[owner[colour_of_pixel[i]]];
  return result;
}

}  // namespace pictures
