// Input that does not come from a person at the window: the keys of a script, each at its time,
// and the signals that ask a run to stop.
#pragma once

#include <vector>

#include "host/session/key_script.h"
#include "host/session/outputs.h"

namespace host {

class ScriptedKeys : public InputSource {
 public:
  explicit ScriptedKeys(std::vector<KeyAction> actions) : actions_(std::move(actions)) {}
  void start(Session& session) override;

 private:
  std::vector<KeyAction> actions_;
};

// Ctrl-C, SIGTERM or SIGHUP switch the machine off at the next look, as if its time were up.
class StopSignals : public InputSource {
 public:
  void start(Session&) override;
  void poll(machine::FrontPanel& panel) override;
};

}  // namespace host
