// The show in a web page: sound to the page's audio worklet, pictures to its canvas, keys from
// its key events. The machine keeps a short, steady stretch ahead of what the browser's audio
// has played and sleeps - handing the browser its thread back - until the worklet wants more,
// so the audio clock paces the show and there is no second clock to drift from.
//
// With --headless (the page's test mode) the clock is virtual: no sound, as fast as the browser
// allows, and with --until the canvas keeps the picture of the last retrace before the end, as
// a headless --shot at that time shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/show/options.h"
#include "host/show/session.h"
#include "machine/time.h"

namespace host {

class BrowserFrontEnd : public FrontEnd, PictureOutput, SoundOutput, InputSource {
 public:
  explicit BrowserFrontEnd(const ShowOptions& options);
  void attach(Session& session) override;

 private:
  void start(Session& session) override;
  bool wants_picture(const machine::FrontPanel::Retrace& retrace) override;
  void picture(const machine::FrontPanel::Retrace& retrace, const Picture& picture) override;
  void sound(const std::vector<int16_t>& frames) override;
  void poll(machine::FrontPanel& panel) override;

  bool virtual_clock_;
  std::optional<machine::Time> last_picture_time_;  // pictures after it are not shown
  double last_yield_ms_ = 0;
  uint64_t shown_version_ = ~uint64_t(0);
  std::vector<uint8_t> rgba_;
};

}  // namespace host
