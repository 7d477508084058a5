/*
 * Picks the folder a run works in by testing candidates in a fixed order. choose_show_directory
 * decides from the ShowPlaces it is handed plus checks on the disk; place_show feeds it this
 * process's real places and applies the answer to the options. A refusal travels back as an empty
 * result or false, with the reason in `error`. The last step may change the working directory, so
 * relative paths used after it start from there.
 */
#include "host/show/show_directory.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

// The first file the program opens; DOS names match in either case.
bool holds_the_show(const std::string& directory) {
  if (directory.empty()) return false;
  // With an error code the check does not throw: a folder that cannot be read counts as not
  // holding the show.
  std::error_code error;
  for (const char* name : {"korvadin.000", "KORVADIN.000"})
    if (fs::is_regular_file(fs::path(directory) / name, error)) return true;
  return false;
}

// $XDG_DATA_HOME/korvadin, or ~/.local/share/korvadin: the base directory rules ignore a
// relative $XDG_DATA_HOME.
std::string users_directory(const ShowPlaces& places) {
  if (!places.xdg_data_home.empty() && places.xdg_data_home[0] == '/')
    return (fs::path(places.xdg_data_home) / "korvadin").string();
  if (places.home.empty()) return "";
  return (fs::path(places.home) / ".local/share/korvadin").string();
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, which a std::string must not be built from.
  return value ? value : "";
}

}  // namespace

ShowPlaces this_programs_places() {
  ShowPlaces places;
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, installed_data stays empty and holds_the_show turns it down.
  if (!error) places.installed_data = (program.parent_path() / KORVADIN_DATA_FROM_BIN).lexically_normal().string();
  places.current_writable = access(".", W_OK) == 0;
  places.build_data = KORVADIN_BUILD_DATA_DIR;
  places.xdg_data_home = environment("XDG_DATA_HOME");
  places.home = environment("HOME");
  return places;
}

std::optional<ShowDirectory> choose_show_directory(const ShowPlaces& places, std::string& error) {
  // No pictures directory here, so the working directory stays put and "." keeps its meaning.
  if (holds_the_show(places.current)) return ShowDirectory{places.current, "", ""};
  if (holds_the_show(places.installed_data)) {
    std::string own = users_directory(places);
    if (own.empty()) {
      error = "neither XDG_DATA_HOME nor HOME is set, so the show has no folder for its settings (--dir names one)";
      return std::nullopt;
    }
    std::error_code failure;
    fs::create_directories(own, failure);
    // Also catches a path that exists but is no directory, where `failure` may be clear and the
    // message needs its own words.
    if (failure || !fs::is_directory(own, failure)) {
      error = "cannot make " + own + " for the show's settings (" +
              (failure ? failure.message() : std::string("not a directory")) + ")";
      return std::nullopt;
    }
    // Installed for this user alone (make install PREFIX=~/.local): the data files are
    // already in the user's folder.
    bool one_folder = fs::equivalent(own, places.installed_data, failure);
    return ShowDirectory{own, one_folder ? "" : places.installed_data, places.current_writable ? "" : own};
  }
  if (holds_the_show(places.build_data)) {
    error = "korvadin.000 is not in the current directory: use --dir " + places.build_data +
            ", where the build writes the show's files";
    return std::nullopt;
  }
  // Nowhere: the program says which file it missed.
  return ShowDirectory{places.current, "", ""};
}

bool place_show(ShowOptions& options, std::string& error) {
  if (options.directory_chosen) return true;
  std::optional<ShowDirectory> chosen = choose_show_directory(this_programs_places(), error);
  if (!chosen) return false;
  options.directory = chosen->directory;
  options.data_directory = chosen->data_directory;
  if (!chosen->pictures_directory.empty() && chdir(chosen->pictures_directory.c_str()) != 0) {
    error = "cannot change into " + chosen->pictures_directory + " for screenshots and recordings";
    return false;
  }
  return true;
}

}  // namespace host
