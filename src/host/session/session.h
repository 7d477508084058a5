// The one driver of a run: it owns the virtual PC and feeds every output from one loop. At each
// retrace it scans the screen at most once, and only when an output wants a picture of a screen
// that changed, then hands that same picture to every output that asked. Every stretch of sound
// goes to every sound output; the input sources are looked at with each stretch. Headless and
// live are two sets of outputs on this one loop.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/session/outputs.h"
#include "machine/machine.h"

namespace host {

class Session {
 public:
  explicit Session(machine::MachineConfig config);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The machine itself, for setting it up before the run (its cards, say).
  machine::Machine& machine() { return machine_; }
  machine::FrontPanel& panel() { return machine_.panel; }

  void add(PictureOutput& output) { pictures_.push_back(&output); }
  void add(SoundOutput& output) { sounds_.push_back(&output); }
  void add(InputSource& input) { inputs_.push_back(&input); }
  // Sound is taken every `period` of virtual time; with 0 (the default) at every retrace.
  void set_sound_period(machine::Time period) { sound_period_ = period; }
  // The program running on the machine says when the sound is taken, by take_sound().
  void leave_sound_to_program() { sound_period_ = machine::Clock::NEVER; }

  // For a program that takes its sound at moments of its own rather than the session's period:
  // the sound up to `until` (less the mixer's latency) to every sound output, or dropped.
  void take_sound(machine::Time until, bool keep = true);
  // The last stretch up to `until`, with what is still inside the converters; the end of the
  // run then adds nothing.
  void finish_sound(machine::Time until);

  // The screen as it is now, scanned only when it changed since the last scan.
  const Picture& picture_now();

  // Runs `program` on the machine until it ends or the machine is switched off (then -1), then
  // hands on the last sound and the screen as left.
  int run(const std::function<void()>& program);

  struct Report {
    uint64_t retraces = 0;
    uint64_t changed_retraces = 0;  // retraces at which the screen differed from the one before
    uint64_t scans = 0;             // pictures built
  };
  const Report& report() const { return report_; }

 private:
  void retrace(const machine::FrontPanel::Retrace& retrace);
  void feed();  // the sound up to now, then a look at the inputs
  void hand_on_sound();

  machine::Machine machine_;
  std::vector<PictureOutput*> pictures_;
  std::vector<SoundOutput*> sounds_;
  std::vector<InputSource*> inputs_;
  machine::Time sound_period_ = 0;
  std::vector<int16_t> sound_;
  bool sound_finished_ = false;
  std::vector<PictureOutput*> wanting_;
  Picture current_;
  bool scanned_ = false;
  uint64_t last_retrace_version_ = 0;
  Report report_;
};

}  // namespace host
