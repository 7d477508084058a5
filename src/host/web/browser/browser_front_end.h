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

class BrowserFrontEnd : public FrontEnd {
 public:
  explicit BrowserFrontEnd(const ShowOptions& options);

  machine::Time sound_period() const override;
  void sound(machine::Machine& machine, const std::vector<int16_t>& frames) override;
  void retrace(machine::Machine& machine) override;

 private:
  // Tells the page of every file the program writes, beside whoever listened before.
  void watch_files(machine::Machine& machine);

  bool virtual_clock_;
  bool watching_files_ = false;
  std::optional<machine::Time> last_picture_time_;  // pictures after it are not shown
  double last_yield_ms_ = 0;
  uint64_t shown_version_ = ~uint64_t(0);
  std::vector<uint8_t> rgba_;
};

}  // namespace host
