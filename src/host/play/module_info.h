// korvadin-play --info: what a module holds, as the player sees it, without playing it.
#pragma once

#include <string>

#include "host/play/module_file.h"
#include "host/play/options.h"

namespace host {

// The description of a module read from `file` (its bytes as on disk) and `module` (as
// converted for the player): title, channels and their sides, orders, patterns, every
// instrument, and how long the song runs before it repeats at the options' rate.
std::string describe_module(const std::string& path, const std::vector<uint8_t>& file, const ModuleFile& module,
                            const PlayOptions& options);

// Describes every module the options name on stdout; the exit status (1 when one could not be
// read).
int print_module_info(const PlayOptions& options);

}  // namespace host
