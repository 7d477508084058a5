#include "host/web/browser/browser_front_end.h"

#include <emscripten.h>

#include "host/web/browser/page.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace host {

namespace {

// Short stretches keep the worklet's queue small and steady, as in the native window.
constexpr machine::Time SOUND_PERIOD = 5 * machine::MILLISECOND;
// On the virtual clock the page still answers and draws this often.
constexpr double YIELD_EVERY_MS = 30;

}  // namespace

BrowserFrontEnd::BrowserFrontEnd(const ShowOptions& options) : virtual_clock_(options.headless) {
  if (virtual_clock_ && options.until_seconds) last_picture_time_ = machine::from_seconds(*options.until_seconds);
}

machine::Time BrowserFrontEnd::sound_period() const { return SOUND_PERIOD; }

void BrowserFrontEnd::watch_files(machine::Machine& machine) {
  watching_files_ = true;
  machine::Dos& dos = *machine.dos;
  dos.on_file_written = [&dos, before = dos.on_file_written](const std::string& name) {
    if (before) before(name);
    page::file_written(dos.host_path(name));
  };
}

void BrowserFrontEnd::sound(machine::Machine& machine, const std::vector<int16_t>& frames) {
  // The first stretch comes long before the program can write anything.
  if (!watching_files_) watch_files(machine);
  for (uint8_t byte : page::take_key_bytes()) machine.keyboard->send(byte);
  if (page::stop_requested()) machine.request_power_off();
  page::show_time(machine::to_seconds(machine.clock.now()));
  if (virtual_clock_) {
    double now_ms = emscripten_get_now();
    if (now_ms - last_yield_ms_ >= YIELD_EVERY_MS) {
      page::yield();
      last_yield_ms_ = emscripten_get_now();
    }
    return;
  }
  page::play_sound(frames.data(), frames.size() / 2);
  if (page::sound_ahead()) page::wait_for_sound_room();
}

void BrowserFrontEnd::retrace(machine::Machine& machine) {
  if (last_picture_time_ && machine.clock.now() > *last_picture_time_) return;
  bool last_before_end =
      last_picture_time_ && machine::Vga::retrace_start(machine.vga->frames_scanned()) > *last_picture_time_;
  if (!last_before_end && !page::picture_wanted()) return;
  uint64_t version = machine.vga->picture_version();
  if (version == shown_version_) return;  // an unchanged screen is not scanned again
  shown_version_ = version;
  machine::Frame frame = machine.vga->scan_out();
  rgba_.resize(size_t(frame.width) * size_t(frame.height) * 4);
  for (size_t pixel = 0, count = rgba_.size() / 4; pixel < count; ++pixel) {
    rgba_[pixel * 4 + 0] = frame.rgb[pixel * 3 + 0];
    rgba_[pixel * 4 + 1] = frame.rgb[pixel * 3 + 1];
    rgba_[pixel * 4 + 2] = frame.rgb[pixel * 3 + 2];
    rgba_[pixel * 4 + 3] = 0xFF;
  }
  page::show_picture(rgba_.data(), frame.width, frame.height);
}

}  // namespace host
