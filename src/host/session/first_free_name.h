// Names for the files a viewer asks for with a key (korvadin-000.png, korvadin-001.png, ...): the
// first free number, taken by creating the file exclusively, so that neither an earlier run's
// file nor one that another program creates meanwhile is ever written over.
#pragma once

#include <string>

namespace host {

// Creates the first free "PREFIX-NNN.EXTENSION" in `directory` (empty: the current one), empty,
// and returns its name; empty with the reason in `error` when none can be created.
std::string create_first_free(const std::string& prefix, const std::string& extension, std::string& error,
                              const std::string& directory = "");

}  // namespace host
