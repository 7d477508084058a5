// What the frame-stream tests look at: display rows 0..99 of mode 13h (the part a four-scan-line
// row height shows) as they stand at each vertical retrace, and the same screen worked out
// independently from a stream block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/vga.h"
#include "support/test_pc.h"

namespace streams_test {

constexpr int SCREEN_WIDTH = 320;
constexpr int SHOWN_ROWS = 100;
constexpr size_t SHOWN_BYTES = SCREEN_WIDTH * SHOWN_ROWS;
using Screen = std::vector<uint8_t>;

// Records display memory at every retrace from the moment `watching` is set; switches the
// machine off once `limit` screens are recorded.
struct ScreenRecorder {
  ScreenRecorder(testing_support::TestPc& t, size_t limit = SIZE_MAX) : t(t), limit(limit) {
    t.machine.vga->on_retrace = [this] {
      if (!watching) return;
      Screen screen(SHOWN_BYTES);
      for (size_t i = 0; i < SHOWN_BYTES; ++i) screen[i] = this->t.machine.vga->read(0xA0000 + uint32_t(i));
      screens.push_back(std::move(screen));
      last_frame = this->t.machine.vga->scan_out();
      if (screens.size() >= this->limit) this->t.machine.request_power_off();
    };
  }
  ~ScreenRecorder() { t.machine.vga->on_retrace = nullptr; }

  testing_support::TestPc& t;
  size_t limit;
  bool watching = false;
  std::vector<Screen> screens;
  machine::Frame last_frame;
};

// A nibble frame as the screen should show it: 160x100 pixels of 4 bits, each shown doubled and
// followed by the sum of it and the next pixel of the run (the very last pixel by itself twice).
inline Screen nibble_screen(const uint8_t* block) {
  auto pixel = [&](int p) { return p % 2 ? block[p / 2] >> 4 : block[p / 2] & 0x0F; };
  constexpr int PIXELS = 16000;
  Screen screen(SHOWN_BYTES);
  for (int p = 0; p < PIXELS; ++p) {
    int next = p + 1 < PIXELS ? pixel(p + 1) : pixel(p);
    screen[size_t(2 * p)] = uint8_t(2 * pixel(p));
    screen[size_t(2 * p + 1)] = uint8_t(pixel(p) + next);
  }
  return screen;
}

// A clip frame as the screen should show it: rows 0..69 from display row 15, pixels 0..91 from
// column 64, each followed by the rounded-down mean of it and its right neighbour.
inline Screen clip_screen(const uint8_t* block) {
  Screen screen(SHOWN_BYTES, 0);
  for (int r = 0; r < 70; ++r) {
    const uint8_t* row = block + r * 96;
    uint8_t* out = &screen[size_t((15 + r) * SCREEN_WIDTH + 64)];
    for (int x = 0; x < 92; ++x) {
      out[2 * x] = row[x];
      out[2 * x + 1] = uint8_t((row[x] + row[x + 1]) >> 1);
    }
  }
  return screen;
}

inline std::string key(const Screen& screen) { return std::string(screen.begin(), screen.end()); }

// Consecutive equal items as (item, count) pairs.
template <typename T>
std::vector<std::pair<T, int>> runs(const std::vector<T>& items) {
  std::vector<std::pair<T, int>> result;
  for (const T& item : items) {
    if (!result.empty() && result.back().first == item)
      ++result.back().second;
    else
      result.push_back({item, 1});
  }
  return result;
}

}  // namespace streams_test
