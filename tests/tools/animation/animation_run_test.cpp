// The animation generator as the build runs it: a fresh run writes the build's stream file byte
// for byte, and a run without an output file fails.
#include <gtest/gtest.h>

#include <string>

#include "support/programs.h"
#include "support/scratch_directory.h"

namespace {

using testing_support::ScratchDirectory;

TEST(StreamFiles, TheAnimationGeneratorIsReproducible) {
  ScratchDirectory scratch;
  const std::string tool = testing_support::tool_program("make_animation");
  ASSERT_EQ(testing_support::run_command(tool + " " + scratch.file("again.001")), 0);
  EXPECT_TRUE(scratch.read("again.001") ==
              testing_support::read_whole_file(std::string(KORVADIN_DATA_DIR) + "/korvadin.001"));
  EXPECT_NE(testing_support::run_command(tool + " 2>/dev/null"), 0);
}

}  // namespace
