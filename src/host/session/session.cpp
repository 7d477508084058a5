/*
 * Drives a run through callbacks on the machine's panel: a retrace is counted, may feed the sound
 * and the inputs, then gives one shared picture to the outputs that want it. run() hooks this up
 * and starts the outputs and inputs before the program, and afterwards hands on the last sound and
 * then the final screen. Outputs and inputs are held as bare pointers, so they must outlive the
 * run.
 */
#include "host/session/session.h"

namespace host {

Session::Session(machine::MachineConfig config) : machine_(std::move(config)) {}

const Picture& Session::picture_now() {
  uint64_t version = panel().picture_version();
  // scanned_ covers the first call, when the panel's version may equal the initial 0.
  if (!scanned_ || version != current_.version) {
    // A new Frame for each scan leaves earlier pictures intact for outputs that still hold them.
    current_.frame = std::make_shared<const machine::Frame>(panel().scan_out());
    current_.version = version;
    scanned_ = true;
    ++report_.scans;
  }
  return current_;
}

void Session::hand_on_sound() {
  for (SoundOutput* output : sounds_) output->sound(sound_);
}

void Session::take_sound(machine::Time until, bool keep) {
  sound_.clear();
  panel().take_sound(until, sound_);
  if (keep) hand_on_sound();
}

void Session::finish_sound(machine::Time until) {
  sound_.clear();
  panel().finish_sound(until, sound_);
  hand_on_sound();
  sound_finished_ = true;
}

void Session::feed() {
  take_sound(panel().now());
  for (InputSource* input : inputs_) input->poll(panel());
}

void Session::retrace(const machine::FrontPanel::Retrace& retrace) {
  ++report_.retraces;
  // The first retrace counts as changed, having none before it.
  if (report_.retraces == 1 || retrace.version != last_retrace_version_) ++report_.changed_retraces;
  last_retrace_version_ = retrace.version;

  if (sound_period_ == 0) feed();
  wanting_.clear();
  for (PictureOutput* output : pictures_)
    if (output->wants_picture(retrace)) wanting_.push_back(output);
  if (wanting_.empty()) return;
  const Picture& picture = picture_now();
  for (PictureOutput* output : wanting_) output->picture(retrace, picture);
}

int Session::run(const std::function<void()>& program) {
  machine::FrontPanel& front = panel();
  front.on_retrace([this](const machine::FrontPanel::Retrace& retrace) { this->retrace(retrace); });
  // With a period of 0 retrace() feeds instead; with NEVER no feed is scheduled.
  if (sound_period_ > 0 && sound_period_ != machine::Clock::NEVER) front.every(sound_period_, [this] { feed(); });
  for (PictureOutput* output : pictures_) output->start(*this);
  for (InputSource* input : inputs_) input->start(*this);

  int status = machine_.run_program(program);

  if (!sound_finished_) finish_sound(front.now());
  if (!pictures_.empty()) {
    const Picture& last = picture_now();
    for (PictureOutput* output : pictures_) output->end(last);
  }
  return status;
}

}  // namespace host
