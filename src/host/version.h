// What --version prints for both programs: the release and the commit it was built from.
#pragma once

#include <string>

namespace host {

// "0.1.0 (commit 1a2b3c4d5e6f)"; "-dirty" follows a commit with changes not yet committed.
std::string version_text();

}  // namespace host
