// The whole virtual PC: clock, port bus, memory, processor state and the devices. A device is
// one member and one line in the constructor. Front ends and tests build a Machine, bind its Pc
// and run the DOS program on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/audio_mixer.h"
#include "machine/clock.h"
#include "machine/costs.h"
#include "machine/front_panel.h"
#include "machine/pc.h"
#include "machine/port_bus.h"
#include "machine/sound_blaster_config.h"
#include "machine/zeroed_memory.h"

namespace machine {

class Pic;
class Pit;
class Keyboard;
class SystemControl;
class Vga;
class Bios;
class Dos;
class Xms;
class PcSpeaker;
class LptDac;
class Opl2;
class Gf1;
class Dma8237;
class SbDsp;

struct MachineConfig {
  uint64_t cpu_hz = DEFAULT_CPU_HZ;  // the emulated processor's speed in cycles per second
  std::string dos_directory = ".";   // the program's current directory
  std::string dos_data_directory;    // read-only files that directory also shows; "": none
  bool xms_present = true;           // whether an XMS driver is loaded
  uint32_t xms_free_kb = 15 * 1024;  // extended memory the XMS driver can hand out
  bool lpt_dac_present = true;       // an 8-bit converter on the printer port at 378h
  bool opl_present = true;           // an FM chip at 388h
  bool gus_present = true;           // a Gravis UltraSound, answering at gus_port on gus_irq
  uint16_t gus_port = 0x240;
  uint8_t gus_irq = 11;
  SoundBlasterConfig sound_blaster;  // model None: no card
  ResamplerFactory resampler;        // brings each sound device to the host mixer's rate; none: silence
  // Where conventional memory ends: A000h (640 KB) below the VGA's windows, or B800h (736 KB)
  // for a program that needs no graphics, as the memory managers of the time gave it: RAM then
  // answers at A0000h-B7FFFh and the VGA only for its colour text screen.
  uint16_t memory_top_segment = CONVENTIONAL_TOP;
  static constexpr uint16_t CONVENTIONAL_TOP = 0xA000;
  static constexpr uint16_t TEXT_SCREEN_TOP = 0xB800;
};

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Runs the DOS program until it ends (its exit status) or the machine is switched off (-1).
  int run_program(const std::function<void()>& program);

  // Lets time pass: runs due events and delivers interrupts as they fall due. Work done inside
  // an interrupt service adds to the time that passes.
  void run_for(Time duration);
  void deliver_interrupts();
  // Waits for the next event (HLT), or until the time a front end asked to look by with
  // wake_by(); halt_until() waits no longer than until `until`.
  void halt() {
    Time until = wake_by_;
    wake_by_ = Clock::NEVER;
    halt_until(until);
  }
  void halt_until(Time until);
  // Brings the devices that play in batches up to the present.
  void catch_up_devices();
  // The next halt ends by `t`: a front end that works between the program's waits (taking the
  // sound, reading keys) looks at the machine then, even when no device has an event there.
  void wake_by(Time t) { wake_by_ = std::min(wake_by_, t); }
  // A program polling `port` reads it again and again, each read a port access: the reads that
  // could only give the same bits under `mask` are skipped and their time passes at once. They
  // end before the port may change, before the next event and before the power-off; nothing
  // else can change the port or deliver an interrupt meanwhile.
  void skip_repeated_reads(uint16_t port, uint8_t mask);

  // The sound cards can be put in, moved or taken out while the program has not touched them
  // yet, as a user would set jumpers before switching on: the front end seats the card the
  // setup's answers name before the player initialises it. Model None takes the card out.
  void seat_sound_blaster(const SoundBlasterConfig& card);
  void seat_gus(bool present, uint16_t port, uint8_t irq);
  const SoundBlasterConfig& sound_blaster_card() const { return sound_blaster_card_; }
  struct GusPlace {
    uint16_t port;
    uint8_t irq;
  };
  std::optional<GusPlace> gus_card() const { return gus_card_; }

  // Front-end controls.
  void power_off_at(Time when) { power_off_time_ = when; }
  void request_power_off() { power_off_requested_ = true; }
  bool powered_off() const { return power_off_requested_ || clock.now() >= power_off_time_; }

  // Processor state.
  bool interrupt_flag = true;
  FarPtr get_vector(uint8_t number) const;
  void set_vector(uint8_t number, FarPtr target);
  FarPtr install_routine(uint16_t code_segment, Routine routine);
  void call(FarPtr target, Registers& registers, bool as_interrupt);

  // Memory, by linear address. The VGA answers from the end of conventional memory to BFFFFh.
  uint8_t read(uint32_t address);
  void read(uint32_t address, uint8_t* bytes, size_t count);
  void write(uint32_t address, uint8_t value);
  uint8_t* ram_at(uint32_t address) { return &ram_[address]; }
  static constexpr uint32_t MEMORY_BYTES = 0x110000;
  bool is_video(uint32_t address) const { return address >= ram_top_ && address < 0xC0000; }
  // The end of conventional memory, by linear address.
  uint32_t ram_top() const { return ram_top_; }

  // Everything the program prints with DOS goes here (a front end's stdout).
  std::function<void(const char* bytes, size_t count)> on_output;

  const MachineConfig config;
  Clock clock;
  PortBus ports;
  AudioMixer audio{config.resampler};
  std::unique_ptr<Pic> pic;
  std::unique_ptr<Pit> pit;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<SystemControl> system_control;
  std::unique_ptr<Vga> vga;
  std::unique_ptr<Bios> bios;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Xms> xms;  // null when no driver is loaded
  std::unique_ptr<PcSpeaker> pc_speaker;
  std::unique_ptr<LptDac> lpt_dac;  // null when absent, and so on
  std::unique_ptr<Opl2> opl2;
  std::unique_ptr<Gf1> gf1;
  std::unique_ptr<Dma8237> dma;
  std::unique_ptr<SbDsp> sound_blaster;  // null when there is no card
  Pc pc{*this};
  FrontPanel panel{*this};  // all a front end may touch

 private:
  ZeroedMemory ram_{MEMORY_BYTES};
  uint32_t ram_top_ = uint32_t(config.memory_top_segment) * 16;
  Time wake_by_ = Clock::NEVER;
  SoundBlasterConfig sound_blaster_card_;
  std::optional<GusPlace> gus_card_;
  std::unordered_map<uint32_t, Routine> routines_;
  std::unordered_map<uint16_t, uint16_t> next_routine_offset_;
  Time power_off_time_ = Clock::NEVER;
  bool power_off_requested_ = false;
  int interrupt_depth_ = 0;
};

}  // namespace machine
