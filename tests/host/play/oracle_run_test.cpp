// korvadin-play against the oracle on real modules, where the system has them: each lasts as long.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "oracle_fixture.h"

namespace play_test {
namespace {

// Real modules from a game's data, where the system has them.
TEST_F(Oracle, RealModulesLastAsLong) {
  const std::filesystem::path directory_of_songs = "/usr/share/pachi/music";
  if (!std::filesystem::exists(directory_of_songs)) GTEST_SKIP() << "no real modules installed (package pachi-data)";
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory_of_songs)) {
    if (entry.path().extension() != ".s3m") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double theirs = oracle_seconds(file);
    if (theirs > 150) continue;  // the long ones add time, not cases
    double ours = double(our_mono(file).size()) / OUTPUT_RATE_HZ;
    EXPECT_NEAR(ours / theirs, 1.0, 0.01) << entry.path() << ": " << ours << " s against " << theirs << " s";
    ++played;
  }
  EXPECT_GT(played, 0);
}

}  // namespace
}  // namespace play_test
