// korvadin-play's list: every module named, one after another (shuffled with --shuffle, again
// and again with --loop), the listener's n and p moving through it. A module that fails is said
// in one line and skipped, and makes the exit status 1.
#pragma once

#include "host/play/options.h"
#include "host/play/session.h"

namespace host {

// The exit status: 0, 1 when a module failed, 2 when the list contradicts the options (a
// directory of several modules with --wav), 128 + N after signal N.
int play_list(const PlayOptions& options, PlayHost& host);

}  // namespace host
