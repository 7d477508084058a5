// Names taken by creating the file: the first number nobody holds, never a file already there,
// never through a link.
#include "host/session/first_free_name.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.h"

using testing_support::ScratchDirectory;

namespace {

TEST(FirstFreeName, TakesTheFirstNumberNobodyHoldsAndCreatesIt) {
  ScratchDirectory dir;
  std::string error;
  EXPECT_EQ(host::create_first_free("shot", "png", error, dir.path()), dir.file("shot-000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("shot-000.png")));
  dir.write("shot-002.png", {'x'});
  // A dangling link holds its name too: creating through it would write elsewhere.
  std::filesystem::create_symlink(dir.file("away.png"), dir.file("shot-001.png"));
  EXPECT_EQ(host::create_first_free("shot", "png", error, dir.path()), dir.file("shot-003.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("away.png")));
  EXPECT_EQ(dir.read("shot-002.png"), std::vector<uint8_t>{'x'});
}

TEST(FirstFreeName, SaysWhyWhenNoNameCanBeHad) {
  ScratchDirectory dir;
  std::string error;
  EXPECT_EQ(host::create_first_free("shot", "png", error, dir.file("missing")), "");
  EXPECT_NE(error.find("missing/shot-000.png"), std::string::npos) << error;
  for (int number = 0; number < 1000; ++number) {
    char name[32];
    snprintf(name, sizeof name, "full-%03d.png", number);
    dir.write(name, {});
  }
  EXPECT_EQ(host::create_first_free("full", "png", error, dir.path()), "");
  EXPECT_NE(error.find("is taken"), std::string::npos) << error;
}

}  // namespace
