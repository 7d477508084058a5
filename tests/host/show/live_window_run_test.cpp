// The show in its window as a viewer meets it: the ways out at any moment (the quit key and the
// signals, with the shell's statuses), F12's picture and its names, and the errors known before
// the window opens, said in one line without a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/show_directory.h"
#include "support/virtual_display.h"

using testing_support::prepare_show_directory;
using testing_support::run_command;
using testing_support::ScratchDirectory;
using testing_support::VirtualDisplay;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

std::string text_of(const ScratchDirectory& dir, const std::string& name) {
  std::vector<uint8_t> bytes = dir.read(name);
  return std::string(bytes.begin(), bytes.end());
}

// Starts the show in the window, waits until the window is on the screen, does `then` (a shell
// command that may use $show, the process, and $window) and returns the show's exit status.
int run_in_window(const VirtualDisplay& display, const ScratchDirectory& dir, const std::string& then) {
  std::string env = display.env();
  std::string script = "cd " + dir.path() + " && " + env + " timeout -s KILL 90 " + SHOW + " --dir " + dir.path() +
                       " --until 60 >/dev/null 2>stderr.txt & show=$!; window=$(" + env +
                       " timeout 30 xdotool search --sync --onlyvisible --name '^korvadin$' | head -1); " + then +
                       "; wait $show; echo $?";
  std::string status;
  run_command(script, &status);
  return status.empty() ? -1 : std::stoi(status);
}

struct WayOut {
  const char* name;
  const char* then;
  int status;
  const char* said;  // part of stderr
};

TEST(LiveWindow, TheViewerCanEndTheShowAtAnyMomentAndTheShellHearsHow) {
  VirtualDisplay display;
  if (!display.available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  const WayOut ways[] = {
      {"SIGTERM", "sleep 1; kill -TERM $show", 143, "stopped by signal 15"},
      {"SIGINT", "sleep 1; kill -INT $show", 130, "stopped by signal 2"},
      {"SIGHUP", "sleep 1; kill -HUP $show", 129, "stopped by signal 1"},
      // In the animation the program itself listens to no key.
      {"Ctrl+F9", "sleep 14; xdotool key --window $window ctrl+F9", 0, ""},
  };
  for (const WayOut& way : ways) {
    ScratchDirectory dir;
    prepare_show_directory(dir);
    std::string then = std::string(way.then);
    size_t at = then.find("xdotool");
    if (at != std::string::npos) then.insert(at, display.env() + " ");
    EXPECT_EQ(run_in_window(display, dir, then), way.status) << way.name;
    EXPECT_NE(text_of(dir, "stderr.txt").find(way.said), std::string::npos)
        << way.name << ": " << text_of(dir, "stderr.txt");
  }
}

uint32_t big_endian(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// F12 writes the 4:3 picture under the first free number, never over a file that was there,
// nor through a link that points elsewhere.
TEST(LiveWindow, F12WritesThePictureAsShownUnderTheFirstFreeName) {
  VirtualDisplay display;
  if (!display.available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  dir.write("korvadin-000.png", {'m', 'i', 'n', 'e'});
  std::filesystem::create_symlink(dir.file("elsewhere.png"), dir.file("korvadin-001.png"));
  std::string keys = display.env() + " xdotool key --window $window";
  EXPECT_EQ(run_in_window(display, dir,
                          "sleep 2; " + keys + " F12; sleep 1; " + keys + " F12; sleep 1; " + keys + " ctrl+F9"),
            0)
      << text_of(dir, "stderr.txt");
  EXPECT_EQ(text_of(dir, "korvadin-000.png"), "mine");
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.png")));
  for (const char* name : {"korvadin-002.png", "korvadin-003.png"}) {
    std::vector<uint8_t> png = dir.read(name);
    ASSERT_GT(png.size(), 24u) << name;
    EXPECT_EQ(big_endian(png, 16), 1600u) << name;  // the frame's 320x400 as 4:3, 5x3 to a pixel
    EXPECT_EQ(big_endian(png, 20), 1200u) << name;
  }
  std::string said = text_of(dir, "stderr.txt");
  EXPECT_NE(said.find("screenshot korvadin-002.png"), std::string::npos) << "stderr: " << said;
}

struct EarlyError {
  const char* name;
  const char* environment;
  const char* arguments;
  int status;
  const char* said;  // stderr, exactly
};

TEST(LiveWindow, ErrorsKnownBeforeTheWindowAreOneLineWithoutAWindow) {
  ScratchDirectory dir;
  prepare_show_directory(dir);
  const EarlyError errors[] = {
      {"no display", "DISPLAY= WAYLAND_DISPLAY=", "", 1, "korvadin: no display: set DISPLAY, or use --headless\n"},
      {"an unknown option", "", "--bogus", 2,
       "korvadin: unknown option '--bogus'\nkorvadin: --help lists the options\n"},
  };
  for (const EarlyError& error : errors) {
    std::string printed;
    int status = run_command(std::string(error.environment) + " " + SHOW + " --dir " + dir.path() + " " +
                                 error.arguments + " 2>" + dir.file("stderr.txt"),
                             &printed);
    EXPECT_EQ(status, error.status) << error.name;
    EXPECT_EQ(printed, "") << error.name;
    EXPECT_EQ(text_of(dir, "stderr.txt"), error.said) << error.name;
  }
  // Asked for by name, SDL's off-screen driver is a display like any other.
  EXPECT_EQ(run_command("DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                        testing_support::WINDOW_LIBRARIES_LEAK + " " + SHOW + " --dir " + dir.path() +
                        " --until 1 >/dev/null 2>&1"),
            0);
}

TEST(LiveWindow, AShowThatFailsAtOnceNeverShowsItsWindow) {
  VirtualDisplay display;
  if (!display.available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  std::filesystem::remove(dir.file("korvadin.000"));
  std::string printed;
  int status = run_command(display.env() + " " + SHOW + " --dir " + dir.path() + " --stats 2>" + dir.file("stderr.txt"),
                           &printed);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "File not found:  korvadin.000");
  std::string said = text_of(dir, "stderr.txt");
  EXPECT_NE(said.find("the window never appeared"), std::string::npos) << said;
  EXPECT_NE(said.find("cannot load korvadin.000"), std::string::npos) << said;
}

}  // namespace
