// Running korvadin-play in-process on a module made for the test, and reading what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/play/options.h"
#include "host/play/session.h"
#include "s3m_writer.h"
#include "support/test_pc.h"

namespace play_test {

// A file that cannot be opened gives no lines rather than an error, so a missing trace looks like
// an empty one.
inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Separators side by side give an empty part, but one at the end does not: "a//b" is three parts,
// "a/" is one. Empty text gives none.
inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// A trace line matches a pattern of the same fields where '*' stands for any value.
inline bool matches(const std::string& line, const std::string& pattern) {
  std::vector<std::string> got = split(line, ' '), want = split(pattern, ' ');
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    std::vector<std::string> g = split(got[i], '/'), w = split(want[i], '/');
    if (g.size() != w.size()) return false;
    for (size_t j = 0; j < g.size(); ++j)
      if (w[j] != "*" && w[j] != g[j]) return false;
  }
  return true;
}

struct PlayRun {
  int status = -1;
  std::vector<std::string> trace;
};

// Googletest builds a new fixture object for each test, so tests do not share a directory member.
// Runs within one test do, and use the same names for module and trace.
class PlayFixture : public ::testing::Test {
 protected:
  std::string write_module(const std::string& name, const std::vector<uint8_t>& image) {
    directory.write(name, image);
    return directory.file(name);
  }
  // The options are taken by value, so forcing headless does not change the caller's copy. A test
  // that wants the sound sets wav_path itself and reads that file afterwards.
  PlayRun play(const std::vector<uint8_t>& image, host::PlayOptions options = {}) {
    options.headless = true;
    host::ModuleJob job{write_module("song.s3m", image), options.wav_path, directory.file("trace.txt")};
    host::PlayHost host;
    PlayRun run;
    // Any end but Failed counts as status 0, including a quit by key.
    run.status = host::run_play_session(job, options, host) == host::SessionEnd::Failed ? 1 : 0;
    run.trace = read_lines(directory.file("trace.txt"));
    return run;
  }

  testing_support::ScratchDirectory directory;
};

// One channel on the left, one looping instrument of default volume 40, speed 3.
inline s3m::Module one_channel_module(uint8_t speed = 3) {
  s3m::Module module;
  module.initial_speed = speed;
  module.channel_settings.fill(s3m::CHANNEL_OFF);
  module.channel_settings[0] = s3m::CHANNEL_LEFT;
  s3m::Sample sample;
  sample.data.resize(4000);
  // A square wave of 16 bytes a period, 68 for eight bytes and then 188 for eight. The 4000 bytes
  // hold 250 whole periods, so the loop joins without a break.
  for (size_t i = 0; i < sample.data.size(); ++i) sample.data[i] = uint8_t(128 + ((i / 8) % 2 ? 60 : -60));
  sample.volume = 40;
  sample.loop = true;
  sample.loop_end = uint32_t(sample.data.size());
  module.samples.push_back(sample);
  module.patterns.resize(1);
  // A test that adds patterns must also set the orders, or only pattern 0 is played.
  module.orders = {0, s3m::ORDER_END};
  return module;
}

inline s3m::Cell cell(uint8_t note, uint8_t volume, char letter = 0, uint8_t info = 0) {
  s3m::Cell c;
  c.note = note;
  // A cell with a note always plays instrument 1; a test that wants another sets it afterwards.
  c.instrument = note == s3m::NO_NOTE ? 0 : 1;
  c.volume = volume;
  c.command = letter ? s3m::command(letter) : 0;
  c.info = info;
  return c;
}

}  // namespace play_test
