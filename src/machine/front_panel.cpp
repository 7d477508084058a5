/*
 * Gives front ends one face over the machine by passing each call on to the clock, the display,
 * the keyboard, the mixer or DOS. The panel's own state is its queue of timed calls, which
 * repeating calls put back on the clock after each run. Listeners are stored in the devices
 * themselves, so setting one replaces the last, except for written files, where listeners are
 * chained.
 */
#include "machine/front_panel.h"

#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {

Time FrontPanel::now() const { return machine_.clock.now(); }

// The entry stays in the deque after it has run; adding at the end of a deque leaves the earlier
// calls where they are.
void FrontPanel::at(Time when, std::function<void()> action) {
  timed_calls_.emplace_back(machine_.clock, std::move(action)).schedule(when);
}

void FrontPanel::every(Time period, std::function<void()> action) {
  // Calls are never taken out of the deque, so the new one keeps its place.
  const size_t index = timed_calls_.size();
  // The action finds its own call by index, since the call does not exist yet while its action is
  // being built.
  timed_calls_.emplace_back(machine_.clock, [this, index, period, action = std::move(action)] {
    action();
    timed_calls_[index].schedule(now() + period);
  });
  timed_calls_[index].schedule(now() + period);
}

void FrontPanel::on_retrace(std::function<void(const Retrace&)> handler) {
  machine_.vga->on_retrace = [this, handler = std::move(handler)] { handler(last_retrace()); };
}

FrontPanel::Retrace FrontPanel::last_retrace() const {
  // The VGA counts a retrace as it starts it.
  const Vga& vga = *machine_.vga;
  Retrace retrace;
  // With 5 retraces counted, the latest is number 4 and the next is 5.
  retrace.number = vga.frames_scanned() - 1;
  retrace.time = Vga::retrace_start(retrace.number);
  retrace.next_time = Vga::retrace_start(retrace.number + 1);
  retrace.version = vga.picture_version();
  return retrace;
}

uint64_t FrontPanel::picture_version() const { return machine_.vga->picture_version(); }

Frame FrontPanel::scan_out() const { return machine_.vga->scan_out(); }

void FrontPanel::send_keys(const std::vector<uint8_t>& scan_bytes) {
  for (uint8_t byte : scan_bytes) machine_.keyboard->send(byte);
}

void FrontPanel::take_sound(Time until, std::vector<int16_t>& frames) { machine_.audio.render(until, frames); }

void FrontPanel::finish_sound(Time until, std::vector<int16_t>& frames) { machine_.audio.finish(until, frames); }

int64_t FrontPanel::sound_frames_taken() const { return machine_.audio.frames_rendered(); }

void FrontPanel::power_off_at(Time when) { machine_.power_off_at(when); }

void FrontPanel::request_power_off() { machine_.request_power_off(); }

bool FrontPanel::powered_off() const { return machine_.powered_off(); }

FILE* FrontPanel::open_file(const std::string& dos_name, const char* mode) const {
  return machine_.dos->open_host_file(dos_name, mode);
}

void FrontPanel::hide_file(const std::string& dos_name) { machine_.dos->hide_file(dos_name); }

void FrontPanel::on_file_written(std::function<void(const std::string& dos_name)> listener) {
  Dos& dos = *machine_.dos;
  // The earlier listener is moved into the new one before the assignment replaces it; it is empty
  // the first time, hence the test.
  dos.on_file_written = [before = std::move(dos.on_file_written),
                         listener = std::move(listener)](const std::string& name) {
    if (before) before(name);
    listener(name);
  };
}

void FrontPanel::on_file_not_saved(std::function<void(const std::string&, const std::string&)> listener) {
  machine_.dos->on_file_not_saved = std::move(listener);
}

std::string FrontPanel::host_path(const std::string& dos_name) const { return machine_.dos->host_path(dos_name); }

void FrontPanel::on_output(std::function<void(const char* bytes, size_t count)> listener) {
  machine_.on_output = std::move(listener);
}

}  // namespace machine
