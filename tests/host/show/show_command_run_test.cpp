// The show's command line as users and scripts run it: a bad option, headless shots, the end
// message, reproducibility, and the real window under a virtual X server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/show_directory.h"

using testing_support::prepare_show_directory;
using testing_support::read_whole_file;
using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

TEST(ShowCommand, BadOptionExitsWithStatus2BeforeAnythingElse) {
  ScratchDirectory dir;
  std::string out;
  EXPECT_EQ(run_command(SHOW + " --headless --dir " + dir.path() + " --shot 1:" + dir.file("x.png") +
                            " --frobnicate 2>/dev/null",
                        &out),
            2);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
  EXPECT_EQ(run_command(SHOW + " --help", &out), 0);
  EXPECT_NE(out.find("--headless"), std::string::npos);
  EXPECT_EQ(run_command(SHOW + " --version", &out), 0);
  EXPECT_EQ(out.rfind("korvadin ", 0), 0u);
}

TEST(ShowCommand, HeadlessRunsAreReproducible) {
  ScratchDirectory show, a, b;
  prepare_show_directory(show);
  auto run = [&](const ScratchDirectory& out_dir, std::string& out) {
    return run_command(SHOW + " --headless --dir " + show.path() + " --until 12 --shot 1:" + out_dir.file("1.png") +
                           " --shot 4:" + out_dir.file("4.png") + " --shot 7:" + out_dir.file("7.png") +
                           " --shot 11:" + out_dir.file("11.png") + " --wav " + out_dir.file("s.wav"),
                       &out);
  };
  std::string out_a, out_b;
  ASSERT_EQ(run(a, out_a), 0);
  ASSERT_EQ(run(b, out_b), 0);
  EXPECT_EQ(out_a, "");
  EXPECT_EQ(out_a, out_b);
  for (const char* name : {"1.png", "4.png", "7.png", "11.png", "s.wav"}) {
    std::vector<uint8_t> first = read_whole_file(a.file(name));
    EXPECT_GT(first.size(), 100u) << name;
    EXPECT_EQ(first, read_whole_file(b.file(name))) << name;
  }
  // Three different pictures, then the animation.
  EXPECT_NE(read_whole_file(a.file("1.png")), read_whole_file(a.file("4.png")));
  EXPECT_NE(read_whole_file(a.file("4.png")), read_whole_file(a.file("7.png")));
  EXPECT_NE(read_whole_file(a.file("7.png")), read_whole_file(a.file("11.png")));
  EXPECT_GT(read_whole_file(a.file("s.wav")).size(), size_t(44'100) * 4 * 11);  // 12 s of stereo sound
}

TEST(ShowCommand, EscapeInTheLastClipLoopEndsWithTheEndMessage) {
  ScratchDirectory show;
  prepare_show_directory(show);
  // The first Escape waits in the keyboard buffer and ends the 3D scene at once; the second one
  // ends the show after the clip pass it is typed in.
  std::string out;
  ASSERT_EQ(run_command(SHOW + " --headless --dir " + show.path() + " --until 300 --keys '5:tap:esc;80:tap:esc'", &out),
            0);
  std::string end_message = std::string(34, ' ') + "- Orvik - \n\r";
  EXPECT_EQ(out, end_message);
}

// Runs the real window front end on a virtual X server and looks at the screen.
TEST(ShowWindow, OpensAWindowThatShowsThePictures) {
  if (run_command("command -v Xvfb >/dev/null && test -x /usr/bin/import") != 0)
    GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
  ScratchDirectory dir;
  int display = 90 + int(getpid() % 100);
  std::string x = "DISPLAY=:" + std::to_string(display);
  std::string server =
      "Xvfb :" + std::to_string(display) + " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $!";
  std::string pid;
  ASSERT_EQ(run_command(server, &pid), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  prepare_show_directory(dir);
  std::string show =
      x + " SDL_AUDIODRIVER=dummy " + SHOW + " --dir " + dir.path() + " --scale 1 --until 6 >/dev/null 2>&1 &";
  run_command(show);
  // The mean brightness of the screen: the logo picture is far from the black of an empty X
  // screen. A busy machine may take a while to open the window, so look a few times.
  std::string shot = dir.file("screen.png");
  double brightness = 0;
  int captured = -1;
  for (int attempt = 0; attempt < 8 && brightness <= 0.005; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    captured = run_command(x + " /usr/bin/import -window root " + shot + " 2>/dev/null");
    std::string mean;
    run_command("/usr/bin/convert " + shot + " -colorspace gray -format '%[fx:mean]' info: 2>/dev/null", &mean);
    brightness = mean.empty() ? 0 : std::stod(mean);
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  run_command("kill " + pid + " 2>/dev/null");
  ASSERT_EQ(captured, 0);
  EXPECT_GT(brightness, 0.005) << "the screen is black";
}

}  // namespace
