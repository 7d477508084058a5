// The Gravis UltraSound's GF1 chip as programs drive it through its ports:
//   base+000h mix control          base+006h interrupt status        base+008h/009h timer control
//   base+102h voice select         base+103h register select         base+104h/105h register data
//   base+107h DRAM byte at the address in registers 43h/44h
// Up to 32 voices play 8-bit signed samples from the card's DRAM with linear interpolation, at a
// 16-bit frequency control, between start and end addresses (loop, bidirectional loop or stop),
// at a volume on the chip's exponential scale that ramps between two limits, panned in 16
// steps. Timers 1 and 2 count 80 and 320 microsecond units and interrupt on the card's line.
//
// The voices are rendered frame by frame as the clock reaches them, at the card's output rate,
// which depends on the number of active voices (617,400 Hz / voices for 14 to 32 voices).
// Every access to the card first brings the voices up to the present, so what a program reads
// back (a volume ramping down, a voice that has stopped) is what the card shows at that moment.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/audio_mixer.h"
#include "machine/clock.h"
#include "machine/port_bus.h"
#include "machine/preset_timer.h"
#include "machine/zeroed_memory.h"

namespace machine {

class Gf1 {
 public:
  static constexpr uint32_t DEFAULT_DRAM_BYTES = 1024 * 1024;
  static constexpr int MAX_VOICES = 32;
  static constexpr int MIN_ACTIVE_VOICES = 14;

  // `raise_irq` is called on every rising edge of the card's interrupt line.
  Gf1(Clock& clock, PortBus& bus, AudioMixer& mixer, uint16_t base_port, std::function<void()> raise_irq,
      uint32_t dram_bytes = DEFAULT_DRAM_BYTES);
  ~Gf1();

  // The output rate for a number of active voices, in frames per second.
  static double output_rate_hz(int voices);
  int active_voices() const { return active_voices_; }
  uint8_t dram(uint32_t address) const { return address < dram_.size() ? dram_[address] : 0; }
  uint8_t irq_status() const { return irq_status_; }

 private:
  struct Voice {
    uint8_t wave_control = STOPPED_BITS;
    uint16_t frequency = 0;
    uint32_t start = 0, end = 0, position = 0;  // DRAM address << 9 | 9-bit fraction
    uint8_t ramp_rate = 0, ramp_start = 0, ramp_end = 0;
    uint8_t volume_control = STOPPED_BITS;
    uint32_t volume = 0;  // 12-bit volume << 9 | fraction
    uint8_t pan = 7;
    bool running() const { return !((wave_control & volume_control) & STOPPED_BIT); }
  };
  static constexpr uint8_t STOPPED_BIT = 0x01;
  static constexpr uint8_t STOPPED_BITS = 0x03;

  uint8_t read_port(uint16_t offset);
  void write_port(uint16_t offset, uint8_t value);
  uint16_t read_register(uint8_t index);
  void write_register(uint8_t index, uint16_t value);
  void write_voice_register(Voice& voice, uint8_t index, uint16_t value);
  void write_timer_control(uint8_t value);
  void timer_overflow(int which);
  void set_reset(uint8_t value);
  void set_active_voices(int voices);
  uint8_t take_voice_irq();
  void update_irq_line();
  uint32_t dram_address() const { return (uint32_t(dram_address_high_ & 0x0F) << 16) | dram_address_low_; }

  // Rendering.
  void catch_up();
  void render_frame(int16_t& left, int16_t& right);
  void step_wave(Voice& voice);
  void step_ramp(Voice& voice);
  bool any_voice_running() const;
  bool output_enabled() const;
  Time frame_time(int64_t frame) const;
  int64_t frames_due(Time t) const;
  void flush();
  void schedule_flush();
  void rebase(Time now);

  Clock& clock_;
  AudioMixer& mixer_;
  AudioMixer::Source& source_;
  std::function<void()> raise_irq_;
  ZeroedMemory dram_;

  uint8_t mix_control_ = 0x03;  // line in and line out off until a program turns them on
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_ = 0;
  uint8_t reset_ = 0;
  uint8_t timer_control_ = 0;  // register 45h
  uint8_t adlib_command_ = 0;
  uint8_t irq_status_ = 0;
  bool irq_line_ = false;
  uint16_t dram_address_low_ = 0;
  uint8_t dram_address_high_ = 0;
  int active_voices_ = MIN_ACTIVE_VOICES;
  Voice voices_[MAX_VOICES];
  PresetTimer timers_[2] = {{clock_, PresetTimer::UNITS[0], [this] { timer_overflow(0); }},
                            {clock_, PresetTimer::UNITS[1], [this] { timer_overflow(1); }}};

  // Frames are numbered from `origin_`, the last change of the output rate.
  Time origin_ = 0;
  int64_t next_frame_ = 0;
  bool dormant_ = true;
  Time silent_since_ = Clock::NEVER;  // when the last voice stopped
  Clock::Event flush_event_{clock_, Clock::call<&Gf1::flush>, this};
  PortBus::Claim low_ports_, high_ports_;
};

}  // namespace machine
