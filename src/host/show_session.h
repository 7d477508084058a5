// One run of the show on a fresh virtual PC, with what the command line asked for: shots, a WAV
// file, scripted keys, a time limit. A window front end, when there is one, sees every frame and
// every stretch of sound as the machine makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/show_options.h"
#include "machine/frame.h"

namespace machine {
class Machine;
}

namespace host {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Called at the start of every vertical retrace with the picture just scanned out and the
  // sound made since the last call; the front end shows, plays, reads input and paces here.
  virtual void frame(machine::Machine& machine, const machine::Frame& picture, const std::vector<int16_t>& sound) = 0;
};

// Runs the show; returns the process exit status (0, or 1 when an output file failed).
int run_show_session(const ShowOptions& options, FrontEnd* window);

}  // namespace host
