// What the show's command line does with files and with its end: no output over an input or
// over another output, times the clock holds, a headless run that always ends, korvadin.cfg
// whole or not at all, WAV files true to what they hold, and the standard streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/show_directory.h"
#include "support/wav_file.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

// Answers to the setup menus: the Sound Blaster Pro at 220h, line 7, the first mixing speed.
const char* const MENU_ANSWERS =
    "--keys '0.5:tap:down;0.6:tap:enter;0.7:tap:down;0.8:tap:enter;0.9:tap:down;1.0:tap:down;1.1:tap:down;"
    "1.2:tap:enter;1.3:tap:enter'";

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}

// A WAV file whose header says exactly what it holds.
bool honest_wav(const std::vector<uint8_t>& b) {
  return b.size() >= 44 && std::string(b.begin(), b.begin() + 4) == "RIFF" && u32(b, 40) + 44 == b.size() &&
         u32(b, 4) == u32(b, 40) + 36;
}

bool has_music(const std::vector<uint8_t>& wav) {
  return testing_support::sound_start_seconds(testing_support::read_wav(wav), 2) >= 0;
}

struct Case {
  const char* name;
  std::function<void(const ScratchDirectory&)> prepare;
  std::string arguments;  // "DIR/" stands for the show's directory
  int status;
  const char* said;  // a piece of stderr; "" for nothing
  std::function<bool(const ScratchDirectory&)> holds;
};

std::string with_directory(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

void nothing(const ScratchDirectory&) {}

TEST(FileSafety, OutputsInputsTimesAndTheRunsEnd) {
  const std::vector<uint8_t> song = testing_support::read_whole_file(std::string(KORVADIN_DATA_DIR) + "/korvadin.000");
  auto song_intact = [&](const ScratchDirectory& dir) { return dir.read("korvadin.000") == song; };
  const Case cases[] = {
      {"--wav over the song", nothing, "--until 1 --wav DIR/korvadin.000", 2, "is the show's file", song_intact},
      {"--wav over the song by another spelling",
       [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir.file("sub")); },
       "--until 1 --wav DIR/./sub/../korvadin.000", 2, "is the show's file", song_intact},
      {"--wav through a link to the animation",
       [](const ScratchDirectory& dir) { std::filesystem::create_symlink("korvadin.001", dir.file("a.wav")); },
       "--until 1 --wav DIR/a.wav", 2, "is the show's file",
       [](const ScratchDirectory& dir) { return std::filesystem::file_size(dir.file("korvadin.001")) == 1032000; }},
      {"--wav and --shot one file", nothing, "--until 2 --wav DIR/x.wav --shot 1:DIR/x.wav", 2,
       "each output needs a file of its own",
       [](const ScratchDirectory& dir) { return !std::filesystem::exists(dir.file("x.wav")); }},
      {"--until past the clock", nothing, "--until 9300000", 2, "at most 1000000", nullptr},
      {"--shot past the clock", nothing, "--shot 9300000:DIR/f.png", 2, "at most 1000000",
       [](const ScratchDirectory& dir) { return !std::filesystem::exists(dir.file("f.png")); }},
      {"a key past the clock", nothing, "--until 1 --keys 9300000:tap:esc", 2, "at most 1000000", nullptr},
      {"headless without --until", nothing, "--wav DIR/x.wav", 0, "the run ends after its first pass",
       [](const ScratchDirectory& dir) {
         std::vector<uint8_t> wav = dir.read("x.wav");
         return honest_wav(wav) && wav.size() > 60 * 176400u && has_music(wav);
       }},
      {"the setup menus with nobody to answer",
       [](const ScratchDirectory& dir) { std::filesystem::remove(dir.file("korvadin.cfg")); }, "--wav DIR/x.wav", 1,
       "give --keys", [](const ScratchDirectory& dir) { return !std::filesystem::exists(dir.file("x.wav")); }},
      {"keys that leave the setup menus waiting",
       [](const ScratchDirectory& dir) { std::filesystem::remove(dir.file("korvadin.cfg")); },
       "--wav DIR/x.wav --keys '0.5:tap:down'", 1, "still wait for a key after the last of --keys (at 0.55 s)",
       [](const ScratchDirectory& dir) {
         std::vector<uint8_t> wav = dir.read("x.wav");
         return honest_wav(wav) && wav.size() < 3 * 176400u && !std::filesystem::exists(dir.file("korvadin.cfg"));
       }},
      {"keys that answer the setup menus, without --until",
       [](const ScratchDirectory& dir) { std::filesystem::remove(dir.file("korvadin.cfg")); },
       std::string("--wav DIR/x.wav ") + MENU_ANSWERS, 0, "the run ends after its first pass",
       [](const ScratchDirectory& dir) {
         std::vector<uint8_t> wav = dir.read("x.wav");
         return std::filesystem::exists(dir.file("korvadin.cfg")) && honest_wav(wav) && wav.size() > 60 * 176400u &&
                has_music(wav);
       }},
      {"a korvadin.cfg cut short",
       [](const ScratchDirectory& dir) {
         std::filesystem::remove(dir.file("korvadin.cfg"));
         dir.write("korvadin.cfg", {1, 0xC2, 6});
       },
       std::string("--until 20 --wav DIR/x.wav ") + MENU_ANSWERS, 0, "korvadin.cfg holds 3 of its 6 bytes",
       [](const ScratchDirectory& dir) {
         return dir.read("korvadin.cfg") == std::vector<uint8_t>{0x01, 0xC2, 0x00, 0x07, 0x20, 0x02} &&
                has_music(dir.read("x.wav"));
       }},
      {"answers that cannot be saved",
       [](const ScratchDirectory& dir) {
         std::filesystem::remove(dir.file("korvadin.cfg"));
         std::filesystem::create_directory(dir.file("korvadin.cfg"));
       },
       std::string("--until 20 --wav DIR/x.wav ") + MENU_ANSWERS, 0,
       "the setup's answers were not saved in korvadin.cfg",
       [](const ScratchDirectory& dir) {
         return std::filesystem::is_directory(dir.file("korvadin.cfg")) && has_music(dir.read("x.wav"));
       }},
      {"a WAV on a full disk ends the run", nothing, "--wav /dev/full", 1, "cannot write /dev/full", nullptr},
      {"a run that ends on an error finishes its WAV",
       [](const ScratchDirectory& dir) {
         std::filesystem::remove(dir.file("korvadin.000"));
         dir.write("x.wav", {'o', 'l', 'd'});
       },
       "--until 2 --wav DIR/x.wav", 1, "cannot load korvadin.000",
       [](const ScratchDirectory& dir) { return honest_wav(dir.read("x.wav")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    testing_support::prepare_show_directory(dir);
    c.prepare(dir);
    std::string command = "timeout -s KILL 120 " + SHOW + " --headless --dir " + dir.path() + " " +
                          with_directory(c.arguments, dir.path() + "/") + " 2>" + dir.file("stderr.txt") +
                          " >/dev/null";
    int status = run_command(command);
    std::string said = text_of(dir.read("stderr.txt"));
    EXPECT_EQ(status, c.status) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.holds) {
      EXPECT_TRUE(c.holds(dir));
    }
  }
}

TEST(FileSafety, AKilledRunLeavesTheOldFile) {
  ScratchDirectory dir;
  testing_support::prepare_show_directory(dir);
  dir.write("x.wav", {'o', 'l', 'd'});
  // A second of host time is some way into the longest run there is (a thousand seconds of show
  // can be over within that second: the last clip's loop renders fast).
  run_command("timeout -s KILL 1 " + SHOW + " --headless --dir " + dir.path() + " --until 1000000 --wav " +
              dir.file("x.wav") + " 2>/dev/null");
  EXPECT_EQ(dir.read("x.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// Runs a command line with stdout on a pipe nobody reads; its exit status, or minus the signal
// that ended it.
int status_with_dead_stdout(const std::string& command) {
  int ends[2];
  if (pipe(ends) != 0) return -1000;
  close(ends[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(FileSafety, StandardStreams) {
  ScratchDirectory dir;
  testing_support::prepare_show_directory(dir);
  std::string show = SHOW + " --headless --dir " + dir.path();
  // A closed stdout is not where the WAV goes, and the program's words do not land in it.
  std::filesystem::rename(dir.file("korvadin.000"), dir.file("song"));
  EXPECT_EQ(run_command(show + " --until 1 --wav " + dir.file("a.wav") + " >&- 2>/dev/null"), 1);
  std::vector<uint8_t> wav = dir.read("a.wav");
  EXPECT_TRUE(honest_wav(wav));
  EXPECT_EQ(text_of(wav).find("File not found"), std::string::npos);
  // A reader gone: no death by SIGPIPE; the WAV is finished, and the lost words give status 1.
  EXPECT_EQ(status_with_dead_stdout(show + " --until 1 --wav " + dir.file("b.wav") + " 2>/dev/null"), 1);
  EXPECT_TRUE(honest_wav(dir.read("b.wav")));
  EXPECT_EQ(status_with_dead_stdout(SHOW + " --help"), 1);
  EXPECT_EQ(run_command(SHOW + " --help >/dev/full 2>/dev/null"), 1);
  // To a pipe the WAV streams: the length unknown, nothing after the samples.
  std::filesystem::rename(dir.file("song"), dir.file("korvadin.000"));
  EXPECT_EQ(run_command(show + " --until 2 --wav - > " + dir.file("piped") + " 2>/dev/null"), 0);
  std::vector<uint8_t> piped = dir.read("piped");
  ASSERT_GE(piped.size(), 44u);
  EXPECT_EQ(u32(piped, 4), 0xFFFFFFFFu);
  EXPECT_EQ(u32(piped, 40), 0xFFFFFFFFu);
  EXPECT_EQ((piped.size() - 44) % 4, 0u);
  EXPECT_NEAR(double(piped.size() - 44) / 176400, 2.0, 0.05);
}

}  // namespace
