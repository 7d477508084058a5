// The programs the build makes, as the tests that start them name them, and running a command
// line the way a shell script would: its exit status and what it wrote to stdout.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

inline const std::string SHOW_PROGRAM = std::string(KORVADIN_BINARY_DIR) + "/korvadin";
inline const std::string PLAY_PROGRAM = std::string(KORVADIN_BINARY_DIR) + "/korvadin-play";

// A generator from tools/ (make_pictures, make_song, make_animation, make_clip).
inline std::string tool_program(const std::string& name) { return std::string(KORVADIN_BINARY_DIR) + "/tools/" + name; }

// Runs a command line, returns its exit status (-1 when a signal ended it) and what it wrote to
// stdout; add " 2>&1" to the command to have its errors too.
inline int run_command(const std::string& command, std::string* stdout_text = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  int status = pclose(pipe);
  if (stdout_text) *stdout_text = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
