// The modules korvadin-play is given: files as named, directories as their .s3m files sorted by
// name. What gives nothing to play keeps its place in the list with the reason, said in its turn.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ListEntry {
  std::string path;
  std::string error;  // not empty: nothing to play here, for this reason
};

std::vector<ListEntry> expand_inputs(const std::vector<std::string>& inputs);

// The WAV file of each entry in `directory`: NAME.wav after the module's file name, and NAME-2.wav
// and so on for the second module of a name.
std::vector<std::string> wav_file_names(const std::vector<ListEntry>& entries, const std::string& directory);

}  // namespace host
