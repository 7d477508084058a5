// Floating-point images and scalar fields that the pictures are painted into before they are
// reduced to palette indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictures {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;
// A mode 13h pixel shows 1.2 times as tall as it is wide on a 4:3 screen; round shapes and
// lettering are squeezed vertically by this much so that they look round.
constexpr float PIXEL_ASPECT = 1.2F;

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }

inline float clamp01(float x) { return std::clamp(x, 0.0F, 1.0F); }
inline float smoothstep(float edge0, float edge1, float x) {
  float t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// A gradient through colour stops at increasing positions 0..1.
struct ColourStop {
  float position;
  Rgb colour;
};
Rgb gradient(const std::vector<ColourStop>& stops, float position);

// A grid of values: coverage masks, distance fields, heights.
class Field {
 public:
  Field(int width, int height, float value = 0) : width_(width), height_(height), values_(width * height, value) {}
  int width() const { return width_; }
  int height() const { return height_; }
  float& at(int x, int y) { return values_[y * width_ + x]; }
  float at(int x, int y) const { return values_[y * width_ + x]; }
  // The value at a clamped position, so that neighbourhood reads need no bounds checks.
  float clamped(int x, int y) const { return at(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1)); }
  std::vector<float>& values() { return values_; }
  const std::vector<float>& values() const { return values_; }

 private:
  int width_, height_;
  std::vector<float> values_;
};

class Image {
 public:
  Image(int width, int height, Rgb colour = {}) : width_(width), height_(height), pixels_(width * height, colour) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[y * width_ + x]; }
  Rgb at(int x, int y) const { return pixels_[y * width_ + x]; }
  const std::vector<Rgb>& pixels() const { return pixels_; }
  // Lays `colour` over the pixel with the given opacity.
  void blend(int x, int y, Rgb colour, float opacity) { at(x, y) = mix(at(x, y), colour, clamp01(opacity)); }
  // Adds light to the pixel.
  void add(int x, int y, Rgb light) { at(x, y) = at(x, y) + light; }

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// Averages factor x factor blocks: the pictures are painted supersampled and reduced for smooth edges.
Image downsample(const Image& image, int factor);
Field downsample(const Field& field, int factor);

// Euclidean distance, in pixels, from each pixel inside the shape (value >= 0.5) to the nearest pixel
// outside it; 0 outside.
Field distance_inside(const Field& shape);
// The same from each pixel outside the shape to the nearest pixel inside; 0 inside.
Field distance_outside(const Field& shape);

// Gaussian blur with the given standard deviation in pixels.
Field blur(const Field& field, float sigma);

}  // namespace pictures
