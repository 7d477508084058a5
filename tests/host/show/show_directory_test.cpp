// Where the show's files are when no --dir says: the current directory when it holds the show,
// else the user's own folder of an installed show (made on the way), else a hint at the build's
// data files.
#include "host/show/show_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_directory.h"

using host::ShowPlaces;
using testing_support::ScratchDirectory;

namespace {

namespace fs = std::filesystem;

// Each Tree owns its own scratch directory, so all the places a test hands over lie below one root
// and cannot touch the real home or data folders.
struct Tree {
  ScratchDirectory root;
  std::string folder(const std::string& name, bool with_show) const {
    std::string path = root.file(name);
    fs::create_directories(path);
    // One byte is enough: these tests only need korvadin.000 to be there, not to be a song that
    // plays.
    if (with_show) root.write(name + "/korvadin.000", {1});
    return path;
  }
};

TEST(ShowDirectory, TheCurrentDirectoryThenTheUsersFolderOfAnInstalledShow) {
  struct Case {
    const char* name;
    bool current_has_show, installed_has_show;
    const char* xdg_data_home;  // below the tree when it starts with '/'; "" unset
    const char* expected;       // below the tree; "." the current directory
    bool sees_installed_data;
    // It stands last with a default so that rows can leave it out; only the row that cannot write
    // gives false.
    bool current_writable = true;  // else the screenshots go to the user's folder
  };
  // In the row "installed for this user alone", XDG_DATA_HOME becomes <root>/usr/share, so the
  // user's folder is <root>/usr/share/korvadin, the installed folder itself. No separate data
  // directory is expected then, hence false.
  const Case cases[] = {
      {"a show in the current directory", true, true, "/xdg", "current", false},
      {"installed, XDG_DATA_HOME set", false, true, "/xdg", "xdg/korvadin", true},
      {"installed, no XDG_DATA_HOME", false, true, "", "home/.local/share/korvadin", true},
      {"installed, a relative XDG_DATA_HOME is ignored", false, true, "xdg", "home/.local/share/korvadin", true},
      {"installed, started where nothing can be written", false, true, "/xdg", "xdg/korvadin", true, false},
      {"installed for this user alone", false, true, "/usr/share", "usr/share/korvadin", false},
      {"nowhere: the program says what it misses", false, false, "/xdg", "current", false},
  };
  for (const Case& c : cases) {
    // A new tree for each row, or a folder made for one row, such as xdg/korvadin, would already
    // exist for the next.
    Tree tree;
    ShowPlaces places;
    places.current = tree.folder("current", c.current_has_show);
    places.installed_data = tree.folder("usr/share/korvadin", c.installed_has_show);
    // Never created, so no row gets the hint at a build; the last row therefore succeeds with the
    // current directory instead of failing.
    places.build_data = tree.root.file("no-build");
    std::string xdg = c.xdg_data_home;
    // "/xdg" becomes <root>/xdg, while "xdg" and "" are passed on unchanged, so the relative path
    // reaches the choice as a relative path.
    places.xdg_data_home = !xdg.empty() && xdg[0] == '/' ? tree.root.path() + xdg : xdg;
    // Only named, not made: the choice has to create home/.local/share/korvadin with all its
    // parents.
    places.home = tree.root.file("home");
    places.current_writable = c.current_writable;
    std::string error;
    auto chosen = host::choose_show_directory(places, error);
    ASSERT_TRUE(chosen) << c.name << ": " << error;
    EXPECT_EQ(chosen->directory, tree.root.file(c.expected)) << c.name;
    EXPECT_TRUE(fs::is_directory(chosen->directory)) << c.name;
    EXPECT_EQ(chosen->data_directory, c.sees_installed_data ? places.installed_data : "") << c.name;
    EXPECT_EQ(chosen->pictures_directory, c.current_writable ? "" : chosen->directory) << c.name;
    // Choosing writes nothing where the show is installed.
    EXPECT_EQ(std::distance(fs::directory_iterator(places.installed_data), {}), c.installed_has_show ? 1 : 0);
  }
}

TEST(ShowDirectory, StartedInTheWrongPlaceBesideABuildItSaysWhichDirToUse) {
  Tree tree;
  ShowPlaces places;
  places.current = tree.folder("repository", false);
  // This folder is never made, so the show counts as not installed and only the build has the
  // files.
  places.installed_data = tree.root.file("repository/share/korvadin");
  places.build_data = tree.folder("repository/build/data", true);
  places.home = tree.root.file("home");
  std::string error;
  EXPECT_FALSE(host::choose_show_directory(places, error));
  EXPECT_EQ(error, "korvadin.000 is not in the current directory: use --dir " + places.build_data +
                       ", where the build writes the show's files");
  // A refusal leaves nothing behind, not even the home folder the test named but did not make.
  EXPECT_FALSE(fs::exists(places.home));
}

TEST(ShowDirectory, AnInstalledShowWithNoFolderForItsSettingsStopsWithOneLine) {
  Tree tree;
  // A plain file given as HOME, below which no folder can be made.
  tree.root.write("a-file", {0});
  const std::string installed = tree.folder("usr/share/korvadin", true);
  struct Case {
    const char* name;
    std::string xdg_data_home, home;
    std::string said;  // how the line starts
  };
  const Case cases[] = {
      {"no HOME", "", "", "neither XDG_DATA_HOME nor HOME is set"},
      {"HOME is a file", "", tree.root.file("a-file"), "cannot make " + tree.root.file("a-file")},
  };
  for (const Case& c : cases) {
    ShowPlaces places;
    places.current = tree.folder("current", false);
    places.installed_data = installed;
    places.xdg_data_home = c.xdg_data_home;
    places.home = c.home;
    std::string error;
    EXPECT_FALSE(host::choose_show_directory(places, error)) << c.name;
    // rfind from position 0 matches only at the start, so the rest of the message is left open.
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
