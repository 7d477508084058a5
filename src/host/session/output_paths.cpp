/*
 * Finds outputs that would land on an input or on another output by comparing resolved paths
 * rather than spellings. output_clash() tests each output against the inputs first, then against
 * the outputs before it, and reports the first match. show_data_files() gathers the show's own
 * files from a directory listing, in the form output_clash() takes as inputs.
 */
#include "host/session/output_paths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace host {

namespace {

// The path as the system resolves it: a file that exists by its real path; one that does not
// yet, by its directory's real path and its name.
std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) return real;
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // With /tmp a plain directory, a new /tmp/../out.wav resolves to / and out.wav; the test for /
  // keeps that from becoming //out.wav.
  if (realpath(directory.c_str(), real)) return std::string(real) + (std::string(real) == "/" ? "" : "/") + leaf;
  return path;
}

// In lower case, since names are lowered before the comparison.
const char* const SHOW_FILES[] = {"korvadin.000", "korvadin.001", "korvadin.002", "korvadin.cfg"};

}  // namespace

std::optional<std::string> output_clash(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].path == "-") continue;
    std::string out = resolved(outputs[i].path);
    for (const NamedPath& input : inputs)
      if (resolved(input.path) == out)
        return outputs[i].named_by + " " + outputs[i].path + " is " + input.named_by + " " + input.path +
               ": an output never replaces an input";
    // Looking only at earlier outputs tests each pair once.
    for (size_t j = 0; j < i; ++j)
      if (outputs[j].path != "-" && resolved(outputs[j].path) == out)
        return outputs[i].named_by + " " + outputs[i].path + " is also " + outputs[j].named_by + " " + outputs[j].path +
               ": each output needs a file of its own";
  }
  return std::nullopt;
}

std::vector<NamedPath> show_data_files(const std::string& directory) {
  std::vector<NamedPath> files;
  std::error_code error;
  // With the error code given, a directory that cannot be opened yields an empty list instead of
  // an exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(std::begin(SHOW_FILES), std::end(SHOW_FILES), lower) != std::end(SHOW_FILES))
      files.push_back({"the show's file", entry.path().string()});
  }
  return files;
}

}  // namespace host
