/*
 * Joins the version and commit macros into one printable string.
 */
#include "host/version.h"

#include "build_commit.h"

namespace host {

std::string version_text() { return std::string(KORVADIN_VERSION) + " (commit " + KORVADIN_COMMIT + ")"; }

}  // namespace host
