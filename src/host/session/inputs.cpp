/*
 * Turns each scripted key into a timed callback that sends its scan bytes, and a caught stop
 * signal into a power-off request at the next poll.
 */
#include "host/session/inputs.h"

#include "host/session/session.h"
#include "host/session/stop_signals.h"

namespace host {

void ScriptedKeys::start(Session& session) {
  machine::FrontPanel& panel = session.panel();
  for (const KeyAction& action : actions_)
    panel.at(machine::from_seconds(action.seconds),
             [&panel, action] { panel.send_keys(scan_bytes(action.key, action.press)); });
}

void StopSignals::start(Session&) { catch_stop_signals(); }

void StopSignals::poll(machine::FrontPanel& panel) {
  if (stop_signal()) panel.request_power_off();
}

}  // namespace host
