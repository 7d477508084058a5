// What a front end sees of the virtual PC, and all it may touch: the picture at each retrace,
// the keyboard, the sound, the power switch, the program's files and what it prints. Front ends
// go through this face, never through the devices behind it, so a device can change inside the
// machine without any front end noticing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/audio_mixer.h"
#include "machine/clock.h"
#include "machine/frame.h"
#include "machine/time.h"

namespace machine {

class Machine;

class FrontPanel {
 public:
  explicit FrontPanel(Machine& machine) : machine_(machine) {}
  FrontPanel(const FrontPanel&) = delete;
  FrontPanel& operator=(const FrontPanel&) = delete;

  Time now() const;
  // Calls `action` at virtual time `when`, once; the calls live as long as the panel.
  void at(Time when, std::function<void()> action);
  // Calls `action` every `period` of virtual time from now on.
  void every(Time period, std::function<void()> action);

  // The picture. A retrace is announced at its start; the picture is built only when asked.
  struct Retrace {
    int64_t number = 0;    // counted from power-on
    Time time = 0;         // when it started
    Time next_time = 0;    // when the next one starts
    uint64_t version = 0;  // changes whenever the picture may have changed
  };
  void on_retrace(std::function<void(const Retrace&)> handler);
  Retrace last_retrace() const;
  uint64_t picture_version() const;
  Frame scan_out() const;

  // The keyboard: scan-code bytes as the keyboard controller receives them.
  void send_keys(const std::vector<uint8_t>& scan_bytes);

  // The sound: interleaved stereo at the host mixer's rate, for all time up to `until` less
  // SOUND_LATENCY; finish_sound() empties the converters at the end of a run and gives the
  // sound up to `until` itself.
  static constexpr int SOUND_RATE_HZ = AudioMixer::OUTPUT_RATE_HZ;
  static constexpr Time SOUND_LATENCY = AudioMixer::LATENCY;
  void take_sound(Time until, std::vector<int16_t>& frames);
  void finish_sound(Time until, std::vector<int16_t>& frames);
  int64_t sound_frames_taken() const;

  // The power switch.
  void power_off_at(Time when);
  void request_power_off();
  bool powered_off() const;

  // The program's files, by the names it uses; a listener hears of every file the program has
  // written (by its path on the host), after those added before it.
  FILE* open_file(const std::string& dos_name, const char* mode) const;
  void hide_file(const std::string& dos_name);
  void on_file_written(std::function<void(const std::string& dos_name)> listener);
  // A file the program created that the host could not keep, and why.
  void on_file_not_saved(std::function<void(const std::string& dos_name, const std::string& why)> listener);
  std::string host_path(const std::string& dos_name) const;

  // What the program prints with DOS.
  void on_output(std::function<void(const char* bytes, size_t count)> listener);

 private:
  Machine& machine_;
  std::deque<ScheduledCall> timed_calls_;
};

}  // namespace machine
