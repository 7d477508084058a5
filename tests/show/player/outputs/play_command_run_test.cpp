// korvadin-play drives every output: a single-note module rendered headless to a WAV file sounds
// at the same pitch (within each output's own small error) through the card's voices, the
// Sound Blaster Pro, the printer-port converter, the PC speaker and the FM chip.
#include <string>

#include "output_fixture.h"
#include "support/wav_file.h"

namespace output_test {
namespace {

struct Played {
  int status;
  double frequency_hz;
  double level;  // RMS
};

Played play_command(const testing_support::ScratchDirectory& scratch, const std::string& device,
                    const std::string& options = "") {
  std::string wav = scratch.file(device + ".wav");
  std::string command = testing_support::PLAY_PROGRAM + " " + scratch.file("note.s3m") + " --device " + device + " " +
                        options + " --headless --seconds 2 --wav " + wav + " 2>&1";
  Played played{testing_support::run_command(command), 0, 0};
  testing_support::Sound sound = testing_support::read_wav(scratch.read(device + ".wav")).stretch(0.5, 1.9);
  std::vector<double> mono = sound.mono();
  played.frequency_hz = testing_support::dominant_frequency(mono, 50, 2000);
  played.level = testing_support::rms(mono);
  return played;
}

TEST(PlayCommand, EveryDevicePlaysTheNoteAtItsPitch) {
  testing_support::ScratchDirectory scratch;
  scratch.write("note.s3m", s3m::write(single_note(s3m::note(4, 0))));
  const double note_hz = 8363.0 / 32;
  Played reference = play_command(scratch, "sbpro");
  ASSERT_EQ(reference.status, 0);
  EXPECT_NEAR(reference.frequency_hz, note_hz, 0.5);
  struct Case {
    const char* device;
    const char* options;
    double pitch_factor;  // the output's own pitch error
    double min_level;
  };
  const Case cases[] = {
      {"gus", "", 220 * 38587.5 / 1024 / 8363, 0.03},     // the card's frequency constant
      {"lpt", "--rate 6", 1193182.0 / 53 / 22222, 0.03},  // the sample timer's whole divisor
      {"speaker", "--rate 6", 1193182.0 / 53 / 22222, 0.01},
      {"opl", "--rate 6", 1193182.0 / 53 / 22222, 0.003},
      {"lpt", "", 1193182.0 / 31 / 38461, 0.03},  // the usual rate: the timer's closest
      {"speaker", "", 1193182.0 / 31 / 38461, 0.01},
  };
  for (const Case& c : cases) {
    Played played = play_command(scratch, c.device, c.options);
    ASSERT_EQ(played.status, 0) << c.device;
    // Within 0.6 %: the host mixer's resampling and a ring that may repeat blur the peak a little.
    EXPECT_NEAR(played.frequency_hz / (note_hz * c.pitch_factor), 1.0, 0.006) << c.device;
    EXPECT_NEAR(played.frequency_hz / reference.frequency_hz, 1.0, 0.015) << c.device;
    EXPECT_GT(played.level, c.min_level) << c.device;
  }
}

}  // namespace
}  // namespace output_test
