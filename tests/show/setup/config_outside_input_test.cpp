// "korvadin.cfg" is outside input: whatever its bytes say, the start of the music must neither
// crash nor hang, nor break the timer service, and a card that cannot be where the file puts it
// stays silent. Each case runs the show's start-up from the file to 1.5 s of music.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "machine/audio_mixer.h"
#include "show/control/music.h"
#include "show/control/start_up.h"
#include "show/control/timer_service.h"
#include "show/player/api.h"
#include "show/program/dos_calls.h"
#include "show/program/memory_map.h"
#include "show/program/tick_count.h"
#include "show/setup/sound_config.h"
#include "show/setup/sound_setup.h"
#include "support/test_pc.h"

using testing_support::TestPc;

namespace {

enum class Sound { Plays, Silent, Either };

struct Outcome {
  bool returned = false;
  int32_t ticks = 0;
  double rms = 0;  // of the mixer's output from 0.5 s to 1.5 s after the start, about its mean
};

constexpr double MUSIC_SECONDS = 1.5;
constexpr double QUIET_RMS = 20;  // in 16-bit units: nothing but rounding

Outcome start_music_from(const std::vector<uint8_t>& config_file) {
  TestPc t;  // the default machine: a Sound Blaster Pro at 220h, IRQ 7, DMA 1
  t.directory.link_show_data();
  t.directory.write(show::CONFIG_FILE_NAME, config_file);
  t.machine.power_off_at(machine::from_seconds(30));
  show::player::reset_player();
  Outcome outcome;
  machine::Time music_start = 0;
  t.run([&] {
    show::start_show();
    music_start = machine::pc().now();
    while (machine::pc().now() - music_start < machine::from_seconds(MUSIC_SECONDS)) machine::pc().halt();
    outcome.ticks = show::tick_count.get();
    show::restore_timer();
    show::stop_music();
    outcome.returned = true;
  });
  std::vector<int16_t> sound;
  t.machine.audio.render(t.machine.clock.now(), sound);
  size_t from = size_t((machine::to_seconds(music_start) + 0.5) * machine::AudioMixer::OUTPUT_RATE_HZ) * 2;
  size_t to = std::min(sound.size(), from + size_t(machine::AudioMixer::OUTPUT_RATE_HZ) * 2);
  // About the mean: a card that stopped leaves its last level standing, which is no sound.
  double sum = 0, sum_of_squares = 0;
  for (size_t i = from; i < to; ++i) {
    sum += sound[i];
    sum_of_squares += double(sound[i]) * sound[i];
  }
  double count = double(std::max<size_t>(to - from, 1));
  outcome.rms = std::sqrt(std::max(0.0, sum_of_squares / count - (sum / count) * (sum / count)));
  return outcome;
}

TEST(ConfigAsOutsideInput, NoFileCrashesHangsOrStopsTheTimerAndImpossibleCardsStaySilent) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    Sound sound;
  };
  const Case cases[] = {
      {"the menu's Sound Blaster Pro", {0x01, 0xC2, 0x06, 0x07, 0x20, 0x02}, Sound::Plays},
      {"the menu's Sound Blaster", {0x01, 0x40, 0x06, 0x07, 0x20, 0x02}, Sound::Plays},
      {"rate index 18, just past the table", {0x01, 0xC2, 0x12, 0x07, 0x20, 0x02}, Sound::Plays},
      {"rate index FFh", {0x01, 0x40, 0xFF, 0x07, 0x20, 0x02}, Sound::Plays},
      {"Sound Blaster code asking for stereo", {0x01, 0x80, 0x06, 0x07, 0x20, 0x02}, Sound::Plays},
      {"narrow mixing on the Pro", {0x01, 0x02, 0x06, 0x07, 0x20, 0x02}, Sound::Plays},
      {"Pro on a line the card is not on", {0x01, 0xC2, 0x06, 0x05, 0x20, 0x02}, Sound::Plays},
      // Blocks need the card's interrupt: the first one plays, then nothing more.
      {"Sound Blaster on a line the card is not on", {0x01, 0x40, 0x06, 0x05, 0x20, 0x02}, Sound::Silent},
      {"no card at 250h", {0x01, 0xC2, 0x06, 0x07, 0x50, 0x02}, Sound::Silent},
      {"the Gravis UltraSound's port", {0x01, 0xC2, 0x06, 0x07, 0x40, 0x02}, Sound::Silent},
      {"port 221h", {0x01, 0xC2, 0x06, 0x07, 0x21, 0x02}, Sound::Silent},
      {"port FFFFh", {0x01, 0xC2, 0x06, 0x07, 0xFF, 0xFF}, Sound::Silent},
      {"the timer's line", {0x01, 0xC2, 0x06, 0x00, 0x20, 0x02}, Sound::Silent},
      {"the keyboard's line", {0x01, 0x40, 0x06, 0x01, 0x20, 0x02}, Sound::Silent},
      {"line 16", {0x01, 0xC2, 0x06, 0x10, 0x20, 0x02}, Sound::Silent},
      {"line FFh", {0x01, 0x40, 0x06, 0xFF, 0x20, 0x02}, Sound::Silent},
      {"an empty file", {}, Sound::Silent},
      {"two bytes", {0x01, 0xC2}, Sound::Silent},
      {"four bytes", {0x01, 0xC2, 0x06, 0x07}, Sound::Silent},
      {"five bytes: port 0020h", {0x01, 0xC2, 0x06, 0x07, 0x20}, Sound::Silent},
      {"the Gravis UltraSound", {0x01, 0x01, 0x00, 0x0B, 0x40, 0x02}, Sound::Either},
      {"the Gravis UltraSound where it is not", {0x01, 0x01, 0x06, 0x07, 0x20, 0x02}, Sound::Either},
      {"printer-port converter", {0x01, 0x03, 0x06, 0x07, 0x20, 0x02}, Sound::Either},
      {"PC speaker", {0x01, 0x04, 0x06, 0x07, 0x20, 0x02}, Sound::Either},
      {"FM chip", {0x01, 0x05, 0x06, 0x07, 0x20, 0x02}, Sound::Either},
      {"every bit set", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Sound::Either},
  };
  for (const Case& c : cases) {
    Outcome outcome = start_music_from(c.file);
    ASSERT_TRUE(outcome.returned) << c.what;
    EXPECT_NEAR(outcome.ticks, MUSIC_SECONDS * 70.11, 2) << c.what;
    if (c.sound == Sound::Plays) {
      EXPECT_GT(outcome.rms, 500) << c.what;
    } else if (c.sound == Sound::Silent) {
      EXPECT_LT(outcome.rms, QUIET_RMS) << c.what;
    }
  }
}

}  // namespace
