// Where the show's files are. With --dir, there; else the current directory when it holds the
// show; else, for an installed show, a directory of the user's own (in the user's data folder)
// that also sees the installed data files, read-only. A show started in the wrong place beside
// a build is told which --dir to use.
#pragma once

#include <optional>
#include <string>

#include "host/show/options.h"

namespace host {

// The places the choice looks at; `this_programs_places` fills them in for a real run.
struct ShowPlaces {
  std::string current = ".";  // the current directory
  bool current_writable = true;
  std::string installed_data;  // the installed data files, beside the program's bin/
  std::string build_data;      // the data files of the build the program came from
  std::string xdg_data_home;   // $XDG_DATA_HOME; "" when unset
  std::string home;            // $HOME; "" when unset
};

ShowPlaces this_programs_places();

struct ShowDirectory {
  std::string directory;       // the program's directory: what it reads and creates
  std::string data_directory;  // installed data files it also sees, read-only; "" for none
  // Where screenshots and recordings go when the current directory takes no files (a show
  // started from the desktop's menu in /): the user's folder. "" keeps the current directory.
  std::string pictures_directory;
};

// Chooses the show's directory when no --dir is given, making the user's own directory when an
// installed show needs it. Nothing, with one line in `error`, when the show cannot start.
std::optional<ShowDirectory> choose_show_directory(const ShowPlaces& places, std::string& error);

// The same for this run: fills in options.directory and options.data_directory unless --dir
// chose, and changes into the pictures' directory when there is one. False, with one line in
// `error`, when the show cannot start.
bool place_show(ShowOptions& options, std::string& error);

}  // namespace host
