// One run of the show on a fresh virtual PC, with what the command line asked for: shots, a WAV
// file, a video file, scripted keys, a time limit. A front end (the window, the browser) adds its
// own outputs and inputs to the same session.
#pragma once

#include "host/session/session.h"
#include "host/show/options.h"

namespace host {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Before the run: adds the front end's outputs and inputs, and sets how often it wants sound.
  virtual void attach(Session& session) = 0;
};

struct ShowReport {
  double show_seconds = 0;  // the show time at the end
  Session::Report pictures;
};

// Runs the show; returns the process exit status (0, or 1 when an output file failed).
int run_show_session(const ShowOptions& options, FrontEnd* front_end, ShowReport* report = nullptr);

}  // namespace host
