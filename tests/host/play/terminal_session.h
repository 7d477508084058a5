// korvadin-play on a real terminal: a tmux server of the test's own, one window of a fixed
// size running a shell script, keys sent to it and its screen read back. Waits poll the screen
// against a deadline; nothing is assumed to have happened after a fixed sleep.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/test_pc.h"

namespace terminal_test {

inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TerminalSession {
 public:
  static constexpr int COLUMNS = 100;
  static constexpr int ROWS = 12;

  // Runs `command` in the window's shell, then writes its exit status to the screen as
  // "status=N" and the terminal's settings before and after it to files beside.
  TerminalSession(const testing_support::ScratchDirectory& directory, const std::string& command)
      : directory_(directory), socket_(directory.file("tmux.socket")) {
    std::string script = "stty -g > " + shell_quoted(directory.file("stty.before")) + "\n" + command +
                         "\nstatus=$?\nstty -g > " + shell_quoted(directory.file("stty.after")) +
                         "\necho status=$status\nsleep 600\n";
    directory.write("session.sh", std::vector<uint8_t>(script.begin(), script.end()));
    tmux("new-session -d -x " + std::to_string(COLUMNS) + " -y " + std::to_string(ROWS) + " " +
         shell_quoted("bash " + shell_quoted(directory.file("session.sh"))));
  }
  ~TerminalSession() { tmux("kill-server"); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  std::string screen() const { return tmux("capture-pane -p"); }
  // Keys in tmux's names: "Space", "Right", "C-c", "q".
  void keys(const std::string& names) const { tmux("send-keys " + names); }
  bool cursor_visible() const { return tmux("display-message -p '#{cursor_flag}'").rfind("1", 0) == 0; }

  // Polls the screen until `ready` holds, at most `seconds`; false when it never did.
  bool wait_for(const std::function<bool(const std::string&)>& ready, double seconds = 15) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (ready(screen())) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool wait_for_text(const std::string& text, double seconds = 15) const {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; }, seconds);
  }
  // The terminal's settings after the program are those before it.
  bool terminal_restored() const {
    std::string before = read("stty.before"), after = read("stty.after");
    return !before.empty() && before == after;
  }

 private:
  std::string tmux(const std::string& arguments) const {
    std::string output;
    testing_support::run_command("tmux -S " + shell_quoted(socket_) + " -f /dev/null " + arguments + " 2>&1", &output);
    return output;
  }
  std::string read(const std::string& name) const {
    std::vector<uint8_t> bytes = directory_.read(name);
    return std::string(bytes.begin(), bytes.end());
  }

  const testing_support::ScratchDirectory& directory_;
  std::string socket_;
};

}  // namespace terminal_test
