// An OPL2 FM synthesis chip at 388h (index, and status on read) and 389h (data): nine two-operator
// channels computed at the chip's own sample rate (the 3.58 MHz master clock / 72), and the two
// timers with their status flags, which programs use to detect the chip and to wait.
//
// The operators are modelled as far as sample playback through the chip needs and a little
// beyond: phase accumulators with frequency number, block and multiplier (an F-number of 0
// freezes the phase), the sine and its three variants, frequency modulation and feedback, the
// total level in 0.75 dB steps, and an envelope that attacks, decays to the sustain level, holds
// or releases, with times of the chip's order. Key scaling, tremolo, vibrato and the rhythm mode
// are not modelled.
#pragma once

#include <cstdint>

#include "machine/analog_output.h"
#include "machine/clock.h"
#include "machine/port_bus.h"
#include "machine/preset_timer.h"

namespace machine {

class Opl2 {
 public:
  static constexpr uint16_t INDEX_PORT = 0x388;
  static constexpr uint16_t DATA_PORT = 0x389;
  static constexpr int64_t MASTER_CLOCK_HZ = 3'579'545;
  static constexpr int64_t CLOCKS_PER_SAMPLE = 72;
  static constexpr int CHANNELS = 9;

  Opl2(Clock& clock, PortBus& bus, AudioMixer& mixer);

  uint8_t status() const;
  uint8_t register_value(uint8_t index) const { return registers_[index]; }
  // The chip's output at the present, in full-scale units (one operator at its peak gives 1/8).
  double output() {
    catch_up();
    return last_output_;
  }

 private:
  enum class Envelope : uint8_t { Off, Attack, Decay, Sustain, Release };
  struct Operator {
    uint32_t phase = 0;  // one cycle in 2^20
    uint8_t multiplier_x2 = 1;
    bool sustained = false;  // envelope type: hold at the sustain level while keyed
    uint8_t total_level = 0;
    uint8_t attack = 0, decay = 0, sustain_level = 0, release = 0;
    uint8_t waveform = 0;
    Envelope envelope = Envelope::Off;
    double attenuation_db = 0;
    double out = 0;  // the last output, -1..1
  };
  struct Channel {
    uint16_t frequency_number = 0;
    uint8_t block = 0;
    bool keyed = false;
    uint8_t feedback = 0;
    bool additive = false;
    Operator op[2];  // modulator, carrier
    double feedback_history[2] = {0, 0};
  };
  void write_register(uint8_t index, uint8_t value);
  void write_operator(uint8_t group, uint8_t slot, uint8_t value);
  void write_timer_control(uint8_t value);
  void key(Channel& channel, bool on);
  double operator_output(Operator& op, const Channel& channel, int32_t modulation_units);
  void step_envelope(Operator& op);
  double render_sample();
  void catch_up();
  bool silent() const;
  void flush();
  void schedule_flush();
  Time sample_time(int64_t index) const;

  Clock& clock_;
  AnalogOutput output_;
  uint8_t registers_[256] = {};
  uint8_t index_ = 0;
  Channel channels_[CHANNELS];
  PresetTimer timers_[2] = {{clock_, PresetTimer::UNITS[0]}, {clock_, PresetTimer::UNITS[1]}};
  bool waveform_select_ = false;
  int64_t next_sample_ = 0;
  double last_output_ = 0;
  Clock::Event flush_event_{clock_, Clock::call<&Opl2::flush>, this};
  PortBus::Claim ports_;
};

}  // namespace machine
