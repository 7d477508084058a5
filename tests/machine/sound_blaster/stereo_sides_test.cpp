// A song with one channel set to the left and one to the right, played through the player and
// the card: on the Sound Blaster Pro in stereo each tone comes out of its own side only, on the
// Sound Blaster (and the Pro in mono) both come out of both.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "card_bench.h"
#include "s3m_writer.h"
#include "show/control/timer_service.h"
#include "show/player/api.h"
#include "show/program/dos_calls.h"
#include "show/program/memory_map.h"

using sb_test::CardBench;
namespace player = show::player;

namespace {

constexpr int CYCLE_BYTES = 32;  // one period of the sample's sine
constexpr double C4_HZ = 8363.0 / CYCLE_BYTES;
constexpr double G4_HZ = 8363.0 * 1.4983 / CYCLE_BYTES;  // seven semitones up, give or take the period table

// Channel 0 on the left plays C-4 (the sample at its own rate) and channel 1 on the right G-4, both held for the whole
// song.
std::vector<uint8_t> left_and_right_song() {
  s3m::Module song;
  song.channel_settings.fill(s3m::CHANNEL_OFF);
  song.channel_settings[0] = s3m::CHANNEL_LEFT;
  song.channel_settings[1] = s3m::CHANNEL_RIGHT;
  s3m::Sample sine;
  for (int i = 0; i < CYCLE_BYTES * 64; ++i)
    sine.data.push_back(uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / CYCLE_BYTES))));
  sine.loop = true;
  sine.loop_start = 0;
  sine.loop_end = uint32_t(sine.data.size());
  song.samples.push_back(sine);
  s3m::Pattern pattern;
  pattern.rows[0][0] = s3m::Cell{s3m::note(4, 0), 1, 64, 0, 0};
  pattern.rows[0][1] = s3m::Cell{s3m::note(4, 7), 1, 64, 0, 0};
  song.patterns.push_back(pattern);
  song.orders = {0, 0, 0, s3m::ORDER_END};
  return s3m::write(song);
}

double strength(const std::vector<double>& x, double hz) {
  // Goertzel: the level of one frequency.
  double w = 2 * std::numbers::pi * hz / machine::AudioMixer::OUTPUT_RATE_HZ, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size());
}

// The strongest level within 5 Hz of `hz`.
double strength_near(const std::vector<double>& x, double hz) {
  double strongest = 0;
  for (double f = hz - 5; f <= hz + 5; f += 0.25) strongest = std::max(strongest, strength(x, f));
  return strongest;
}

struct Sides {
  double left_c, left_g, right_c, right_g;
};

Sides play(uint8_t device_byte) {
  CardBench b;
  player::reset_player();
  std::vector<uint8_t> song = left_and_right_song();
  b.t.run([&] {
    show::dos::resize(show::PSP_SEGMENT, show::PROGRAM_PARAGRAPHS);
    uint16_t paragraphs = uint16_t((song.size() + 15) / 16);
    uint16_t segment = *show::dos::allocate(paragraphs);
    machine::pc().copy_in(machine::FarPtr{segment, 0}, song.data(), song.size());
    machine::Registers r;
    r.ax = uint16_t(device_byte << 8 | uint8_t(player::PlayerFunction::Init));
    r.bx = 0x0711;  // IRQ 7, 43,478 Hz
    r.dx = 0x220;
    player::player_call(r);
    ASSERT_FALSE(r.carry);
    r = {};
    r.ax = uint8_t(player::PlayerFunction::Load);
    r.dx = segment;
    r.cx = paragraphs;
    player::player_call(r);
    ASSERT_FALSE(r.carry);
    r = {};
    r.ax = uint8_t(player::PlayerFunction::Start);
    player::player_call(r);
    show::set_timer_hook([] {
      machine::Registers poll;
      poll.ax = uint8_t(player::PlayerFunction::Poll);
      player::player_call(poll);
    });
    show::install_timer();
  });
  b.wait(1500 * machine::MILLISECOND);
  std::vector<int16_t> sound;
  b.t.machine.audio.render(b.t.machine.clock.now(), sound);
  // The last second.
  std::vector<double> left, right;
  for (size_t i = sound.size() - 2 * machine::AudioMixer::OUTPUT_RATE_HZ; i < sound.size(); i += 2) {
    left.push_back(sound[i]);
    right.push_back(sound[i + 1]);
  }
  show::set_timer_hook(nullptr);
  return {strength_near(left, C4_HZ), strength_near(left, G4_HZ), strength_near(right, C4_HZ),
          strength_near(right, G4_HZ)};
}

TEST(StereoSides, ProInStereoPlaysTheLeftChannelLeftAndTheRightChannelRight) {
  Sides s = play(0xC2);
  EXPECT_GT(s.left_c, 500);
  EXPECT_GT(s.right_g, 500);
  EXPECT_LT(s.left_g, s.left_c / 50);
  EXPECT_LT(s.right_c, s.right_g / 50);
}

TEST(StereoSides, MonoOutputsPlayBothChannelsOnBothSides) {
  for (uint8_t device_byte : {0x40, 0x42}) {
    Sides s = play(device_byte);
    EXPECT_GT(s.left_c, 500) << int(device_byte);
    EXPECT_GT(s.left_g, 500) << int(device_byte);
    EXPECT_NEAR(s.left_c, s.right_c, 1) << int(device_byte);
    EXPECT_NEAR(s.left_g, s.right_g, 1) << int(device_byte);
  }
}

}  // namespace
