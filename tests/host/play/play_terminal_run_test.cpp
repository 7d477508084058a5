// korvadin-play as someone at a terminal uses it: the display, the keys, pause and its sound,
// the end by q and by Ctrl-C with the terminal left as it was, and a list of modules.
#include <cmath>
#include <numbers>
#include <regex>

#include "s3m_writer.h"
#include "support/tone_analysis.h"
#include "terminal_session.h"

namespace terminal_test {
namespace {

// Whole tones from C5, far enough apart to tell in 20 ms of sound.
constexpr int SCALE_NOTES = 12;
constexpr int SINE_BYTES = 32;
const double WHOLE_TONE = std::pow(2.0, 1.0 / 6);
constexpr double PITCH_TOLERANCE = 0.03;

const std::string& player() { return testing_support::PLAY_PROGRAM; }

// One channel climbing a scale of two octaves from C5, a whole tone per row, `speed` ticks a
// row, over `patterns` patterns in order.
s3m::Module scale_module(const std::string& title, uint8_t speed, int patterns) {
  s3m::Module module;
  module.title = title;
  module.initial_speed = speed;
  module.channel_settings.fill(s3m::CHANNEL_OFF);
  module.channel_settings[0] = s3m::CHANNEL_LEFT;
  // Many periods of a sine in one loop: the mixer plays a loop in runs, and a loop shorter than
  // a run would not sound.
  s3m::Sample sine;
  for (int i = 0; i < 64 * SINE_BYTES; ++i)
    sine.data.push_back(uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / SINE_BYTES))));
  sine.loop = true;
  sine.loop_end = uint32_t(sine.data.size());
  module.samples.push_back(sine);
  module.patterns.resize(size_t(patterns));
  for (int p = 0; p < patterns; ++p) {
    module.orders.push_back(uint8_t(p));
    for (int row = 0; row < s3m::ROWS_PER_PATTERN; ++row) {
      int step = (p * s3m::ROWS_PER_PATTERN + row) % SCALE_NOTES;
      s3m::Cell& cell = module.patterns[size_t(p)].rows[size_t(row)][0];
      cell.note = s3m::note(5 + step / 6, 2 * (step % 6));
      cell.instrument = 1;
    }
  }
  module.orders.push_back(s3m::ORDER_END);
  return module;
}

// The elapsed time on the display ("order 0/3 ... 0:02 / 0:23"), in seconds; -1 when none shows.
int shown_seconds(const std::string& screen) {
  std::smatch match;
  if (!std::regex_search(screen, match, std::regex(R"((\d+):(\d\d) / )"))) return -1;
  return std::stoi(match[1]) * 60 + std::stoi(match[2]);
}

// A stretch of sound at one pitch, or of silence (0 Hz).
struct Stretch {
  double hz;
  double seconds;
};

// The pitch of a stretch of sound from its rising zero crossings; 0 for silence.
double pitch(const std::vector<double>& x, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  bool quiet = true;
  for (size_t i = from + 1; i < to; ++i) {
    quiet = quiet && std::fabs(x[i]) < 0.01;
    if (x[i - 1] < 0 && x[i] >= 0) {
      double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return quiet || crossings < 3 ? 0 : (crossings - 1) * testing_support::MIXER_RATE_HZ / (last - first);
}

// The sound as stretches of steady pitch, in 20 ms windows; a window that differs from both
// neighbours (where a note changes) is left out. A window joins the stretch when it is near the
// stretch's last window, so a pitch that drifts slowly stays one stretch; the stretch's pitch is
// the median of its windows, so a window that straddles two notes does not set it.
std::vector<Stretch> steady_stretches(const std::vector<double>& sound) {
  constexpr size_t WINDOW = 882;
  std::vector<double> windows;
  for (size_t at = 0; at + WINDOW <= sound.size(); at += WINDOW) windows.push_back(pitch(sound, at, at + WINDOW));
  auto same = [](double a, double b) { return a == b || (a > 0 && b > 0 && std::fabs(a / b - 1) < PITCH_TOLERANCE); };
  std::vector<std::vector<double>> groups;
  for (size_t i = 0; i < windows.size(); ++i) {
    bool alone =
        (i == 0 || !same(windows[i - 1], windows[i])) && (i + 1 == windows.size() || !same(windows[i + 1], windows[i]));
    if (alone) continue;
    if (groups.empty() || !same(groups.back().back(), windows[i])) groups.emplace_back();
    groups.back().push_back(windows[i]);
  }
  std::vector<Stretch> stretches;
  for (std::vector<double>& group : groups) {
    std::nth_element(group.begin(), group.begin() + long(group.size() / 2), group.end());
    stretches.push_back({group[group.size() / 2], double(group.size() * WINDOW) / testing_support::MIXER_RATE_HZ});
  }
  // The silence before the first note and after the last is not part of the song.
  while (!stretches.empty() && stretches.front().hz == 0) stretches.erase(stretches.begin());
  while (!stretches.empty() && stretches.back().hz == 0) stretches.pop_back();
  return stretches;
}

// From one note of the scale to the next: a whole tone up, or down from its top to its start.
bool is_step(double from_hz, double to_hz) {
  double ratio = to_hz / from_hz;
  return std::fabs(ratio / WHOLE_TONE - 1) < PITCH_TOLERANCE ||
         std::fabs(ratio * std::pow(WHOLE_TONE, SCALE_NOTES - 1) - 1) < PITCH_TOLERANCE;
}

class PlayTerminal : public ::testing::Test {
 protected:
  std::string module(const std::string& name, const s3m::Module& module) {
    directory.write(name, s3m::write(module));
    return directory.file(name);
  }
  // korvadin-play on the window, its sound through SDL's disk driver into a file.
  std::string play(const std::string& arguments) {
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + shell_quoted(directory.file("heard.raw")) + " " + player() +
           " " + arguments;
  }
  testing_support::Sound heard() {
    std::vector<uint8_t> bytes = directory.read("heard.raw");
    testing_support::Sound sound;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      sound.left.push_back(int16_t(bytes[at] | (bytes[at + 1] << 8)) / 32768.0);
      sound.right.push_back(int16_t(bytes[at + 2] | (bytes[at + 3] << 8)) / 32768.0);
    }
    return sound;
  }

  testing_support::ScratchDirectory directory;
};

TEST_F(PlayTerminal, ShowsTheSongMovesOnWithTheArrowAndEndsOnQ) {
  std::string song = module("climb.s3m", scale_module("Climbing test song", 6, 3));
  TerminalSession terminal(directory, play(shell_quoted(song)));
  ASSERT_TRUE(terminal.wait_for_text("Climbing test song")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("climb.s3m"), std::string::npos) << terminal.screen();
  ASSERT_TRUE(terminal.wait_for_text("order 0/4")) << terminal.screen();
  // Where it repeats: 3 patterns of 64 rows of 6 ticks of 434 frames at 21,739 frames a second,
  // 22.999 seconds.
  EXPECT_NE(terminal.screen().find(" / 0:22"), std::string::npos) << terminal.screen();
  ASSERT_TRUE(terminal.wait_for([](const std::string& s) { return shown_seconds(s) >= 1; })) << terminal.screen();
  EXPECT_FALSE(terminal.cursor_visible());

  terminal.keys("Right");
  ASSERT_TRUE(terminal.wait_for_text("order 1/4")) << terminal.screen();
  terminal.keys("Right");
  ASSERT_TRUE(terminal.wait_for_text("order 2/4")) << terminal.screen();

  terminal.keys("q");
  ASSERT_TRUE(terminal.wait_for_text("status=0")) << terminal.screen();
  EXPECT_TRUE(terminal.terminal_restored());
  EXPECT_TRUE(terminal.cursor_visible());
}

TEST_F(PlayTerminal, SpacePausesAndTheMusicResumesWhereItStopped) {
  std::string song = module("climb.s3m", scale_module("Pause test", 12, 2));
  TerminalSession terminal(directory, play(shell_quoted(song) + " --device lpt"));
  ASSERT_TRUE(terminal.wait_for([](const std::string& s) { return shown_seconds(s) >= 1; })) << terminal.screen();

  terminal.keys("Space");
  ASSERT_TRUE(terminal.wait_for_text("PAUSED")) << terminal.screen();
  // The time stands while paused: the same after well over a second's worth of updates.
  int paused_at = shown_seconds(terminal.screen());
  EXPECT_FALSE(terminal.wait_for([&](const std::string& s) { return shown_seconds(s) != paused_at; }, 1.5))
      << terminal.screen();

  terminal.keys("Space");
  ASSERT_TRUE(terminal.wait_for([&](const std::string& s) {
    return s.find("PAUSED") == std::string::npos && shown_seconds(s) > paused_at;
  })) << terminal.screen();
  terminal.keys("q");
  ASSERT_TRUE(terminal.wait_for_text("status=0")) << terminal.screen();

  // What the audio device played: the scale, then silence for the pause, then the scale again
  // from the note where it stopped, with no note lost or repeated. The disk driver's clock is
  // not the wall clock, and the live path follows it by a small change of rate, which settles
  // within the first second: notes are told by the steps between them, not by their pitch.
  std::vector<Stretch> stretches = steady_stretches(heard().mono());
  std::string heard_notes;
  for (const Stretch& stretch : stretches) heard_notes += " " + std::to_string(int(stretch.hz)) + "Hz";
  auto pause = std::find_if(stretches.begin(), stretches.end(), [](const Stretch& s) { return s.hz == 0; });
  ASSERT_TRUE(pause != stretches.end() && pause != stretches.begin() && pause + 1 != stretches.end()) << heard_notes;
  EXPECT_GE(pause->seconds, 1.0) << heard_notes;
  double before = (pause - 1)->hz, after = (pause + 1)->hz;
  EXPECT_TRUE(std::fabs(after / before - 1) < PITCH_TOLERANCE || is_step(before, after)) << heard_notes;
  ASSERT_GE(stretches.end() - pause, 4) << heard_notes;
  for (auto note = pause + 2; note != stretches.end(); ++note)
    EXPECT_TRUE(note->hz > 0 && is_step((note - 1)->hz, note->hz)) << note->hz << " Hz in" << heard_notes;
}

TEST_F(PlayTerminal, CtrlCEndsItAndLeavesTheTerminalAsItWas) {
  std::string song = module("climb.s3m", scale_module("Interrupted song", 6, 3));
  TerminalSession terminal(directory, play(shell_quoted(song)));
  ASSERT_TRUE(terminal.wait_for([](const std::string& s) { return shown_seconds(s) >= 1; })) << terminal.screen();
  terminal.keys("C-c");
  ASSERT_TRUE(terminal.wait_for_text("status=130")) << terminal.screen();
  EXPECT_TRUE(terminal.terminal_restored());
  EXPECT_TRUE(terminal.cursor_visible());
}

TEST_F(PlayTerminal, TheListPlaysTheNextModuleAndNAndPMoveThroughIt) {
  // The first runs 64 rows of one tick: 1.3 seconds.
  std::string first = module("first.s3m", scale_module("First of two", 1, 1));
  std::string second = module("second.s3m", scale_module("Second of two", 6, 3));
  TerminalSession terminal(directory, play(shell_quoted(first) + " " + shell_quoted(second)));
  ASSERT_TRUE(terminal.wait_for_text("[1/2]  First of two")) << terminal.screen();
  ASSERT_TRUE(terminal.wait_for_text("[2/2]  Second of two")) << terminal.screen();
  terminal.keys("p");
  ASSERT_TRUE(terminal.wait_for_text("[1/2]  First of two")) << terminal.screen();
  terminal.keys("n");
  ASSERT_TRUE(terminal.wait_for_text("[2/2]  Second of two")) << terminal.screen();
  terminal.keys("q");
  ASSERT_TRUE(terminal.wait_for_text("status=0")) << terminal.screen();
  EXPECT_TRUE(terminal.terminal_restored());
}

}  // namespace
}  // namespace terminal_test
