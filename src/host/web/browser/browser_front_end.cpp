/*
 * Registers one object with the session as its picture, sound and input side, then works entirely
 * from the session's callbacks. On the real clock sound() holds the run back until the page has
 * room; on the virtual clock it drops the sound and poll() yields instead. wants_picture() filters
 * retraces by the version that picture() last recorded.
 */
#include "host/web/browser/browser_front_end.h"

#include <emscripten.h>

#include "host/web/browser/page.h"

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

void BrowserFrontEnd::attach(Session& session) {
  session.set_sound_period(SOUND_PERIOD);
  session.add(static_cast<PictureOutput&>(*this));
  session.add(static_cast<SoundOutput&>(*this));
  session.add(static_cast<InputSource&>(*this));
}

void BrowserFrontEnd::start(Session& session) {
  // Tells the page of every file the program writes, beside whoever listened before.
  machine::FrontPanel& panel = session.panel();
  panel.on_file_written([&panel](const std::string& name) { page::file_written(panel.host_path(name)); });
}

void BrowserFrontEnd::poll(machine::FrontPanel& panel) {
  panel.send_keys(page::take_key_bytes());
  if (page::stop_requested()) panel.request_power_off();
  page::show_time(machine::to_seconds(panel.now()));
  if (virtual_clock_) {
    double now_ms = emscripten_get_now();
    if (now_ms - last_yield_ms_ >= YIELD_EVERY_MS) {
      page::yield();
      // Read again after the yield, so time spent away does not count: leaving at 100 ms and
      // returning at 118 puts the next yield at 148 or later.
      last_yield_ms_ = emscripten_get_now();
    }
  }
}

void BrowserFrontEnd::sound(const std::vector<int16_t>& frames) {
  if (virtual_clock_) return;
  // Two values make one stereo frame: 480 values are 240 frames.
  page::play_sound(frames.data(), frames.size() / 2);
  if (page::sound_ahead()) page::wait_for_sound_room();
}

bool BrowserFrontEnd::wants_picture(const machine::FrontPanel::Retrace& retrace) {
  if (last_picture_time_ && retrace.time > *last_picture_time_) return false;
  // True for the last retrace within the limit, which is drawn even when the page asks for
  // nothing, since no later one may replace it.
  bool last_before_end = last_picture_time_ && retrace.next_time > *last_picture_time_;
  if (!last_before_end && !page::picture_wanted()) return false;
  return retrace.version != shown_version_;  // an unchanged screen is not scanned again
}

void BrowserFrontEnd::picture(const machine::FrontPanel::Retrace&, const Picture& picture) {
  // Recorded only once drawn: a change the page had no room for still differs at the next retrace
  // and is offered again.
  shown_version_ = picture.version;
  const machine::Frame& frame = *picture.frame;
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
