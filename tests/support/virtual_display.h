// A virtual X server for the tests that open the show's real window: started on a display number
// it finds free, stopped when the test ends. `available()` is false (skip the test) when Xvfb or
// xdotool is not installed.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"
#include "support/scratch_directory.h"

namespace testing_support {

// The libraries SDL loads for a window (the display's, D-Bus's) keep allocations until the
// process ends; a sanitizer build would count them as our leaks and change the exit status the
// window tests check. Our own code's leaks are checked by the headless runs.
inline const std::string WINDOW_LIBRARIES_LEAK = "ASAN_OPTIONS=detect_leaks=0";

class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& size = "1024x768") {
    if (run_command("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
    // The server picks a free display number itself and writes it down once it is ready.
    std::string pid;
    run_command("Xvfb -displayfd 3 -screen 0 " + size + "x24 -nolisten tcp 3>" + number_file_.file("display") +
                    " >/dev/null 2>&1 & echo $!",
                &pid);
    for (int attempt = 0; attempt < 100 && number_ < 0; ++attempt) {
      std::vector<uint8_t> written = number_file_.read("display");
      if (!written.empty() && written.back() == '\n') number_ = std::stoi(std::string(written.begin(), written.end()));
      if (number_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    pid_ = std::stoi(pid);
    if (number_ < 0) {
      run_command("kill " + pid + " 2>/dev/null");
      pid_ = 0;
    }
  }
  ~VirtualDisplay() {
    if (pid_ > 0) run_command("kill " + std::to_string(pid_) + " 2>/dev/null");
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool available() const { return pid_ > 0; }
  // The environment for a command on this display, with SDL's silent audio driver.
  std::string env() const {
    return "DISPLAY=:" + std::to_string(number_) + " SDL_AUDIODRIVER=dummy " + WINDOW_LIBRARIES_LEAK;
  }

 private:
  ScratchDirectory number_file_;
  int number_ = -1;
  int pid_ = 0;
};

}  // namespace testing_support
