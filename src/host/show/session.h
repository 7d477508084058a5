// One run of the show on a fresh virtual PC, with what the command line asked for: shots, a WAV
// file, scripted keys, a time limit. A live front end, when there is one, is handed the sound in
// short steady stretches and told of every retrace, and builds a picture only when it wants one.
#pragma once

#include <cstdint>
#include <vector>

#include "host/show/options.h"
#include "machine/time.h"

namespace machine {
class Machine;
}

namespace host {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // How much virtual time passes between two calls of sound().
  virtual machine::Time sound_period() const = 0;
  // Called every sound_period() with the sound made since the last call; the front end plays it,
  // passes on input and holds the virtual clock back to real time here.
  virtual void sound(machine::Machine& machine, const std::vector<int16_t>& frames) = 0;
  // Called at the start of every vertical retrace; the place to take a picture (Vga::scan_out).
  virtual void retrace(machine::Machine& machine) = 0;
};

// Runs the show; returns the process exit status (0, or 1 when an output file failed). When
// `show_seconds` is given it receives the show time at the end.
int run_show_session(const ShowOptions& options, FrontEnd* live, double* show_seconds = nullptr);

}  // namespace host
