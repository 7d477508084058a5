/*
 * Expands what the command line names into a flat list of entries, then derives one output file
 * name for each. A directory is replaced where it stands by its modules, and one that cannot be
 * read or holds none leaves a single entry carrying the reason. The names come back in the order
 * of the entries, so the two lists pair up by position.
 */
#include "host/play/module_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace host {

namespace {

namespace fs = std::filesystem;

bool has_module_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".s3m";
}

// The .s3m files of a directory, sorted; those that are not regular files stay in, for the reader
// to refuse with a reason.
void add_directory(const std::string& input, std::vector<ListEntry>& entries) {
  std::error_code error;
  std::vector<std::string> found;
  // The error_code forms report a failure here instead of throwing; one that strikes midway drops
  // the names found so far.
  for (fs::directory_iterator it(input, error), end; !error && it != end; it.increment(error))
    if (has_module_extension(it->path())) found.push_back(it->path().string());
  if (error) {
    entries.push_back({input, "cannot read the directory (" + error.message() + ")"});
    return;
  }
  if (found.empty()) {
    entries.push_back({input, "a directory with no .s3m module in it"});
    return;
  }
  std::sort(found.begin(), found.end());
  for (std::string& path : found) entries.push_back({std::move(path), ""});
}

}  // namespace

std::vector<ListEntry> expand_inputs(const std::vector<std::string>& inputs) {
  std::vector<ListEntry> entries;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (fs::is_directory(input, error))
      add_directory(input, entries);
    else
      entries.push_back({input, ""});
  }
  return entries;
}

std::vector<std::string> wav_file_names(const std::vector<ListEntry>& entries, const std::string& directory) {
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const ListEntry& entry : entries) {
    std::string stem = fs::path(entry.path).stem().string();
    if (stem.empty()) stem = "module";
    std::string name = stem + ".wav";
    // Counts up until the set accepts a name: a/x.s3m and b/x.s3m give x.wav and x-2.wav, and a
    // later x-2.s3m then becomes x-2-2.wav.
    for (int use = 2; !taken.insert(name).second; ++use) name = stem + "-" + std::to_string(use) + ".wav";
    names.push_back((fs::path(directory) / name).string());
  }
  return names;
}

}  // namespace host
