// The song generator as the build runs it: the same bytes every run, and a clear failure when it
// has nowhere to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song_file.h"
#include "support/programs.h"
#include "support/scratch_directory.h"

namespace song_test {
namespace {

using testing_support::run_command;
using testing_support::ScratchDirectory;

TEST(Song, GeneratorWritesTheSameBytesEveryRun) {
  ScratchDirectory scratch;
  ASSERT_EQ(run_command("'" + GENERATOR + "' '" + scratch.file("first.s3m") + "'"), 0);
  ASSERT_EQ(run_command("'" + GENERATOR + "' '" + scratch.file("second.s3m") + "'"), 0);
  const std::vector<uint8_t> a = scratch.read("first.s3m"), b = scratch.read("second.s3m");
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == song().image) << "the build's copy differs from a fresh one";
}

TEST(Song, GeneratorRejectsAMissingOrUnwritableOutput) {
  EXPECT_NE(run_command("'" + GENERATOR + "' 2>/dev/null"), 0);
  EXPECT_NE(run_command("'" + GENERATOR + "' /nonexistent-dir/song.s3m 2>/dev/null"), 0);
}

}  // namespace
}  // namespace song_test
