// A virtual PC with a Sound Blaster, driven through its ports the way a program would, with what
// the card was told (its command trace) and what it played (the host mixer's output).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/dma8237.h"
#include "machine/pic.h"
#include "machine/sb_dsp.h"
#include "support/dma_channel.h"
#include "support/test_pc.h"

namespace sb_test {

inline machine::MachineConfig with_card(machine::SoundBlasterModel model = machine::SoundBlasterModel::Pro,
                                        uint16_t port = 0x220, uint8_t irq = 7) {
  machine::MachineConfig config;
  config.sound_blaster.model = model;
  config.sound_blaster.base_port = port;
  config.sound_blaster.irq = irq;
  return config;
}

struct Command {
  uint8_t code, parameter1, parameter2;
  bool dma_masked;  // DMA channel 1 at the moment the command was taken
  uint16_t dma_count;
  bool operator==(const Command&) const = default;
};

struct CardBench {
  explicit CardBench(machine::MachineConfig config = with_card()) : t(config), base(config.sound_blaster.base_port) {
    if (t.machine.sound_blaster) {
      t.machine.sound_blaster->on_command = [this](uint8_t code, uint8_t p1, uint8_t p2) {
        commands.push_back({code, p1, p2, t.machine.dma->masked(1), t.machine.dma->current_count(1)});
      };
    }
  }

  machine::SbDsp& dsp() { return *t.machine.sound_blaster; }
  machine::Pc& pc() { return t.machine.pc; }
  uint8_t in(uint16_t offset) { return pc().in8(uint16_t(base + offset)); }
  void out(uint16_t offset, uint8_t value) { pc().out8(uint16_t(base + offset), value); }
  void wait(machine::Time duration) { t.machine.run_for(duration); }

  bool reset() {
    out(0x06, 1);
    wait(3 * machine::MICROSECOND);
    out(0x06, 0);
    for (int i = 0; i < 100; ++i)
      if (in(0x0E) & 0x80) return in(0x0A) == 0xAA;
    return false;
  }
  // False when the card stays busy.
  bool write(uint8_t byte) {
    for (int i = 0; i < 1000; ++i) {
      if (!(in(0x0C) & 0x80)) {
        out(0x0C, byte);
        return true;
      }
    }
    return false;
  }
  void write_all(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) write(byte);
  }
  void program_dma(uint8_t mode, uint32_t address, uint16_t count) {
    testing_support::program_dma_channel1(pc(), mode, address, count);
  }
  // Counts the card's interrupts on its vector; `acknowledge_card` also reads base+0Eh.
  int* count_interrupts(uint8_t line, bool acknowledge_card) {
    interrupts = 0;
    uint8_t vector = uint8_t(line < 8 ? 0x08 + line : 0x70 + line - 8);
    pc().set_vector(vector, pc().install_routine(0x0900, [this, line, acknowledge_card](machine::Registers&) {
      ++interrupts;
      if (acknowledge_card) in(0x0E);
      if (line >= 8) pc().out8(0xA0, 0x20);
      pc().out8(0x20, 0x20);
    }));
    pc().out8(0x21, 0x00);
    pc().out8(0xA1, 0x00);
    return &interrupts;
  }
  // Mean left and right levels of the mixer's output over the last `seconds`, rendering up to now.
  std::array<double, 2> mean_levels(double seconds) {
    std::vector<int16_t> sound;
    t.machine.audio.render(t.machine.clock.now(), sound);
    size_t frames = sound.size() / 2;
    size_t count = std::min(frames, size_t(seconds * machine::AudioMixer::OUTPUT_RATE_HZ));
    double sum[2] = {0, 0};
    for (size_t i = frames - count; i < frames; ++i) {
      sum[0] += sound[i * 2];
      sum[1] += sound[i * 2 + 1];
    }
    return {sum[0] / double(count), sum[1] / double(count)};
  }

  testing_support::TestPc t;
  uint16_t base;
  std::vector<Command> commands;
  int interrupts = 0;
};

}  // namespace sb_test
