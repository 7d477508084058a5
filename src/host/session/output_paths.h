// Where a run's outputs may go: never over one of its inputs, nor over another output of the
// same run. Paths are compared as the system resolves them (links followed, "." and ".."
// gone), so another spelling of a file is the same file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// A file named on the command line, with the option that named it ("--wav", "the module").
struct NamedPath {
  std::string named_by;
  std::string path;
};

// The first output that would replace an input or another output, said in one line; nothing
// when they are all apart. "-" (the standard output) is no file.
std::optional<std::string> output_clash(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

// The show's data files in its directory as inputs: every entry whose name, in any case, is
// one the program opens (korvadin.000, .001, .002, .cfg).
std::vector<NamedPath> show_data_files(const std::string& directory);

}  // namespace host
