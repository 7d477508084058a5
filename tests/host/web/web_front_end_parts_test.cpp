// The web page's own parts that do not need a browser: its resampler, which every sound device's
// output passes through, and the map from the browser's key codes to the PC's scan codes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/session/key_script.h"
#include "host/web/browser_keys.h"
#include "host/web/cubic_resampler.h"
#include "machine/scan_codes.h"

namespace {

std::vector<int16_t> tone(int rate_hz, double frequency_hz, size_t frames, double amplitude = 12000) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames; ++i) {
    double phase = 2 * std::numbers::pi * frequency_hz * double(i) / rate_hz;
    out.push_back(int16_t(std::lround(amplitude * std::sin(phase))));
    out.push_back(int16_t(std::lround(-amplitude * std::sin(phase))));
  }
  return out;
}

// Everything the resampler gives, with its input put in pieces of `piece` frames.
std::vector<int16_t> convert(host::CubicResampler& resampler, const std::vector<int16_t>& in, size_t piece,
                             bool flush) {
  std::vector<int16_t> out;
  int16_t buffer[2 * 512];
  auto drain = [&] {
    for (size_t got; (got = resampler.get(buffer, 512)) > 0;) out.insert(out.end(), buffer, buffer + got * 2);
  };
  for (size_t at = 0; at < in.size() / 2; at += piece) {
    size_t frames = std::min(piece, in.size() / 2 - at);
    resampler.put(&in[at * 2], frames);
    drain();
  }
  if (flush) {
    resampler.flush();
    drain();
  }
  return out;
}

int rising_zero_crossings(const std::vector<int16_t>& interleaved) {
  int count = 0;
  for (size_t i = 2; i < interleaved.size(); i += 2) count += interleaved[i - 2] < 0 && interleaved[i] >= 0;
  return count;
}

int16_t loudest(const std::vector<int16_t>& interleaved) {
  int16_t peak = 0;
  for (int16_t s : interleaved) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
  return peak;
}

TEST(CubicResampler, KeepsToneLevelAndLengthAtTheDevicesRates) {
  struct Case {
    int from_hz;
    double tone_hz;
  };
  // The Sound Blaster's usual rates, the UltraSound's fastest, the FM chip's native rate.
  for (Case c : {Case{8000, 440}, Case{22222, 1000}, Case{44100, 3000}, Case{49716, 5000}}) {
    SCOPED_TRACE(c.from_hz);
    host::CubicResampler resampler(c.from_hz, 44100);
    std::vector<int16_t> out = convert(resampler, tone(c.from_hz, c.tone_hz, size_t(c.from_hz)), 300, true);
    // One second in is one second out, up to the last input frame.
    EXPECT_NEAR(double(out.size() / 2), 44100.0, 44100.0 / c.from_hz + 1);
    EXPECT_NEAR(rising_zero_crossings(out), c.tone_hz, 1.0);
    EXPECT_NEAR(loudest(out), 12000, 12000 * 0.05);
    // The two sides stay apart: the right is the left upside down.
    for (size_t i = 0; i < out.size(); i += 2) ASSERT_NEAR(out[i], -out[i + 1], 1) << "frame " << i / 2;
  }
}

TEST(CubicResampler, SameRateGivesTheInputBackAndPiecesDoNotMatter) {
  std::vector<int16_t> in = tone(22222, 700, 5000);
  host::CubicResampler same(22222, 22222);
  EXPECT_EQ(convert(same, in, 5000, true), in);

  host::CubicResampler whole(22222, 44100), pieces(22222, 44100);
  EXPECT_EQ(convert(whole, in, 5000, true), convert(pieces, in, 7, true));
}

TEST(CubicResampler, HoldsBackOnlyTheFramesItStillNeedsUntilFlushed) {
  host::CubicResampler resampler(11025, 44100);
  std::vector<int16_t> in = tone(11025, 500, 100);
  std::vector<int16_t> before_flush = convert(resampler, in, 100, false);
  // 4 outputs per input frame; the last two input frames wait for the ones after them.
  EXPECT_EQ(before_flush.size() / 2, size_t(98 * 4));
  resampler.flush();
  int16_t rest[2 * 64];
  EXPECT_EQ(resampler.get(rest, 64), size_t(8));
  EXPECT_EQ(rest[4 * 2], in[99 * 2]) << "the tail reaches the input's last frame";
}

TEST(BrowserKeys, TheShowsKeysReachThePcAsItsScanCodes) {
  namespace sc = machine::scan_code;
  struct Case {
    const char* code;
    bool extended;
    uint8_t make;
  };
  for (Case c :
       {Case{"ArrowUp", true, sc::UP}, Case{"ArrowDown", true, sc::DOWN}, Case{"Enter", false, sc::ENTER},
        Case{"NumpadEnter", true, sc::ENTER}, Case{"ShiftRight", false, sc::RIGHT_SHIFT},
        Case{"ShiftLeft", false, sc::LEFT_SHIFT}, Case{"ControlLeft", false, sc::CTRL},
        Case{"ControlRight", true, sc::CTRL}, Case{"Escape", false, sc::ESCAPE}, Case{"Space", false, sc::SPACE},
        Case{"KeyQ", false, 0x10}, Case{"KeyZ", false, 0x2C}, Case{"Digit1", false, sc::DIGIT_1},
        Case{"Digit0", false, sc::DIGIT_0}, Case{"F1", false, sc::F1}, Case{"F10", false, uint8_t(sc::F1 + 9)}}) {
    SCOPED_TRACE(c.code);
    auto key = host::key_for_browser_code(c.code);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->extended, c.extended);
    EXPECT_EQ(key->make, c.make);
  }
  // The down and up bytes the keyboard sends for a grey cursor key.
  auto up = host::key_for_browser_code("ArrowUp");
  EXPECT_EQ(host::scan_bytes(*up, false), (std::vector<uint8_t>{sc::EXTENDED_PREFIX, uint8_t(sc::UP | 0x80)}));
}

TEST(BrowserKeys, KeysThePcLacksAreLeftToTheBrowser) {
  for (const char* code : {"F11", "F12", "F", "Key", "KeyAB", "Digit", "MetaLeft", "AltRight", "", "arrowup"})
    EXPECT_FALSE(host::key_for_browser_code(code).has_value()) << code;
}

}  // namespace
