/*
 * Writes PNG shots from timers set on the machine's panel, each saving the latest picture the
 * session handed over, and passes the run's sound to a WAV writer.
 */
#include "host/session/file_outputs.h"

#include <cstdio>

#include "host/media/png_writer.h"
#include "host/session/session.h"

namespace host {

void Shots::start(Session& session) {
  panel_ = &session.panel();
  screen_ = session.picture_now();  // what a shot before the first retrace shows
  for (size_t i = 0; i < shots_.size(); ++i)
    panel_->at(machine::from_seconds(shots_[i].seconds), [this, i] { write(i); });
}

// Both ends count, so a shot due exactly at next_time already makes this retrace take its picture.
bool Shots::wants_picture(const machine::FrontPanel::Retrace& retrace) {
  for (const Shot& shot : shots_) {
    machine::Time when = machine::from_seconds(shot.seconds);
    if (when >= retrace.time && when <= retrace.next_time) return true;
  }
  return false;
}

void Shots::write(size_t index) {
  // Marked before the write, so end() does not retry a shot that failed.
  taken_[index] = true;
  const Shot& shot = shots_[index];
  std::string error;
  if (!write_png(shot.path, *screen_.frame, &error)) {
    fprintf(stderr, "korvadin: cannot write %s: %s\n", shot.path.c_str(), error.c_str());
    ok_ = false;
  }
}

void Shots::end(const Picture& last) {
  screen_ = last;
  for (size_t i = 0; i < shots_.size(); ++i)
    if (!taken_[i]) write(i);
}

bool WavOutput::open(const std::string& path) { return wav_.open(path, machine::FrontPanel::SOUND_RATE_HZ, 2); }

void WavOutput::sound(const std::vector<int16_t>& frames) {
  wav_.write(frames);
  // panel_ is null unless end_run_on_failure() was called; without it the run goes on after a
  // failed write.
  if (wav_.failed() && panel_) panel_->request_power_off();
}

bool WavOutput::close() { return !wav_.is_open() || wav_.close(); }

}  // namespace host
