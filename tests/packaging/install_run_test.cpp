// The show as installed: `cmake --install` into a prefix of the test's own, then the programs
// run from there as a user would, the manual pages rendered, the desktop entry validated and
// the shell completion asked for every option the programs take.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "support/programs.h"
#include "support/scratch_directory.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

namespace fs = std::filesystem;

// Every file below `root`, with its size and time of change: what a run must leave as it was.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> tree_of(const std::string& root) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
  return tree;
}

// The options a program's --help names, as "--word".
std::set<std::string> options_in_usage(const std::string& program) {
  std::string usage;
  run_command(program + " --help", &usage);
  std::set<std::string> options;
  std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  return options;
}

class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScratchDirectory;
    installed_ = run_command("cmake --install " + std::string(KORVADIN_BINARY_DIR) + " --prefix " + prefix_->path() +
                             " >/dev/null") == 0;
  }
  static void TearDownTestSuite() { delete prefix_; }
  void SetUp() override { ASSERT_TRUE(installed_); }
  static std::string in(const std::string& path) { return prefix_->file(path); }

  static ScratchDirectory* prefix_;
  static bool installed_;
};

ScratchDirectory* Installed::prefix_ = nullptr;
bool Installed::installed_ = false;

TEST_F(Installed, EveryFileIsInItsPlace) {
  for (const char* path :
       {"bin/korvadin", "bin/korvadin-play", "share/korvadin/korvadin.000", "share/korvadin/korvadin.001",
        "share/korvadin/korvadin.002", "share/man/man6/korvadin.6.gz", "share/man/man1/korvadin-play.1.gz",
        "share/applications/korvadin.desktop", "share/icons/hicolor/48x48/apps/korvadin.png",
        "share/icons/hicolor/256x256/apps/korvadin.png", "share/bash-completion/completions/korvadin",
        "share/bash-completion/completions/korvadin-play", "share/doc/korvadin/copyright"})
    EXPECT_TRUE(fs::is_regular_file(in(path))) << path;
  EXPECT_EQ(run_command("desktop-file-validate " + in("share/applications/korvadin.desktop") + " 2>&1"), 0);
}

// From an empty directory: the files are found in the installed share folder, the setup's
// answers land in the user's folder, and nothing is written beside the installed data or in
// the directory the show was started from.
TEST_F(Installed, TheShowRunsFromAnEmptyDirectoryAndKeepsItsAnswersInTheUsersFolder) {
  ScratchDirectory home, empty;
  const auto share_before = tree_of(in("share"));
  // Sound Blaster Pro, 220h, IRQ 7, 22 kHz; then the song plays.
  const std::string keys =
      "0.5:tap:down;0.8:tap:enter;1.1:tap:down;1.4:tap:enter;1.7:tap:down;1.9:tap:down;2.1:tap:down;2.4:tap:enter;"
      "2.7:tap:down;2.9:tap:down;3.1:tap:down;3.4:tap:enter";
  const std::string run = "cd " + empty.path() + " && env -u XDG_DATA_HOME HOME=" + home.path() + " " +
                          in("bin/korvadin") + " --headless --until 8 --keys '" + keys + "' --wav " +
                          home.file("show.wav") + " 2>" + home.file("stderr.txt");
  std::string printed;
  ASSERT_EQ(run_command(run, &printed), 0) << printed;
  std::vector<uint8_t> said = home.read("stderr.txt");
  EXPECT_EQ(std::string(said.begin(), said.end()), "");
  EXPECT_EQ(home.read(".local/share/korvadin/korvadin.cfg"),
            (std::vector<uint8_t>{0x01, 0xC2, 0x06, 0x07, 0x20, 0x02}));
  EXPECT_TRUE(fs::is_empty(empty.path()));
  EXPECT_EQ(tree_of(in("share")), share_before);
  // The song played: the last seconds of the recording are not silent.
  std::vector<uint8_t> wav = home.read("show.wav");
  ASSERT_GT(wav.size(), 44u + 44100 * 4 * 3);
  size_t loud = 0;
  for (size_t i = wav.size() - 44100 * 4 * 2; i + 1 < wav.size(); i += 2)
    loud += std::abs(int16_t(wav[i] | wav[i + 1] << 8)) > 256;
  EXPECT_GT(loud, 1000u);
}

TEST_F(Installed, KorvadinPlayRunsFromThePathAndBothNameTheirCommit) {
  ScratchDirectory out;
  const std::string path = "PATH=" + in("bin") + ":/usr/bin:/bin ";
  EXPECT_EQ(run_command(path + "korvadin-play --headless --seconds 1 --quiet --wav " + out.file("a.wav") + " " +
                        in("share/korvadin/korvadin.000") + " >/dev/null 2>&1"),
            0);
  EXPECT_GT(fs::file_size(out.file("a.wav")), 44100u * 4 / 2);
  for (const std::string program : {"korvadin", "korvadin-play"}) {
    std::string version;
    EXPECT_EQ(run_command(path + program + " --version", &version), 0);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(version, match,
                                 std::regex(program + " [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit "
                                                      "([0-9a-f]{12})(-dirty)?\\)\\n")))
        << version;
    // A commit of this repository.
    EXPECT_EQ(
        run_command("git -C " + std::string(KORVADIN_SOURCE_DIR) + " cat-file -e " + match[1].str() + "^{commit}"), 0)
        << version;
  }
}

TEST_F(Installed, TheManualPagesRenderWithoutWarnings) {
  for (const char* page : {"share/man/man6/korvadin.6.gz", "share/man/man1/korvadin-play.1.gz"}) {
    std::string warnings, text;
    run_command("MANWIDTH=80 man --warnings -E UTF-8 -l " + in(page) + " 2>&1 >/dev/null", &warnings);
    EXPECT_EQ(warnings, "") << page;
    EXPECT_EQ(run_command("MANWIDTH=80 man -E UTF-8 -l " + in(page) + " 2>/dev/null", &text), 0);
    for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS"})
      EXPECT_NE(text.find(section), std::string::npos) << page << " " << section;
  }
}

// The completion offers exactly the options --help names, so the two cannot drift apart.
TEST_F(Installed, TheShellCompletesEveryOptionOfBothPrograms) {
  for (const std::string program : {"korvadin", "korvadin-play"}) {
    ScratchDirectory scratch;
    const std::string script = ". /usr/share/bash-completion/bash_completion\n. " +
                               in("share/bash-completion/completions/" + program) + "\nCOMP_WORDS=(" + program +
                               " --); COMP_CWORD=1\n"
                               "COMP_LINE=\"" +
                               program +
                               " --\"; COMP_POINT=${#COMP_LINE}\n"
                               "function=$(complete -p " +
                               program +
                               " | sed 's/.*-F \\([^ ]*\\) .*/\\1/')\n"
                               "$function " +
                               program + " -- " + program +
                               "\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    scratch.write("complete.sh", std::vector<uint8_t>(script.begin(), script.end()));
    std::string completed;
    ASSERT_EQ(run_command("bash " + scratch.file("complete.sh"), &completed), 0);
    std::set<std::string> offered;
    std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(completed.begin(), completed.end(), option); it != std::sregex_iterator(); ++it)
      offered.insert(it->str());
    EXPECT_EQ(offered, options_in_usage(in("bin/" + program))) << program;
  }
}

}  // namespace
