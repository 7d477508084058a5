// What the sound device models cost the host per 100 ms of virtual time: the GF1 with 16 voices
// playing looped samples, and the PC speaker fed one pulse width per sample at 22 kHz (the
// player's pulse-width output), each with the host mixer taking the sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace {

constexpr uint16_t GUS = 0x240;

// The GF1's registers are reached by index: the number goes out first, then an 8-bit value to the
// high data port.
void gus_write8(machine::Pc& pc, uint8_t reg, uint8_t value) {
  pc.out8(GUS + 0x103, reg);
  pc.out8(GUS + 0x105, value);
}
void gus_write16(machine::Pc& pc, uint8_t reg, uint16_t value) {
  pc.out8(GUS + 0x103, reg);
  pc.out16(GUS + 0x104, value);
}

void BM_Gf1SixteenVoices(benchmark::State& state) {
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  machine::Pc& pc = machine.pc;
  gus_write8(pc, 0x4C, 0x00);
  gus_write8(pc, 0x4C, 0x07);
  // The low five bits hold the voice count less one: 0x0F gives 16.
  gus_write8(pc, 0x0E, 0xCF);
  pc.out8(GUS, 0x01);
  for (uint32_t a = 0; a < 4096; ++a) {
    gus_write16(pc, 0x43, uint16_t(a));
    pc.out8(GUS + 0x107, uint8_t(a * 37));
  }
  for (uint8_t v = 0; v < 16; ++v) {
    pc.out8(GUS + 0x102, v);
    gus_write16(pc, 0x01, uint16_t(300 + 97 * v));
    gus_write16(pc, 0x02, 0);
    gus_write16(pc, 0x03, 0);
    // The end address is split over two registers: 4000 gives 31 in the high one and 32 << 9 in
    // the low one, as 31 * 128 + 32 = 4000.
    gus_write16(pc, 0x04, uint16_t(4000 >> 7));
    gus_write16(pc, 0x05, uint16_t((4000 & 0x7F) << 9));
    gus_write16(pc, 0x09, 0xE000);
    gus_write8(pc, 0x0C, uint8_t(v & 15));
    gus_write8(pc, 0x0D, 0x03);
    // Looping on and the stop bits clear: this write starts the voice, so it comes after its
    // addresses and volume.
    gus_write8(pc, 0x00, 0x08);
  }
  std::vector<int16_t> sound;
  for (auto _ : state) {
    machine.run_for(100 * machine::MILLISECOND);
    sound.clear();
    machine.audio.render(machine.clock.now(), sound);
  }
  state.counters["realtime_factor"] = benchmark::Counter(0.1 * double(state.iterations()), benchmark::Counter::kIsRate);
  machine::bind_pc(nullptr);
}
BENCHMARK(BM_Gf1SixteenVoices)->Unit(benchmark::kMillisecond);

void BM_SpeakerPulseWidths(benchmark::State& state) {
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  machine::Pc& pc = machine.pc;
  pc.out8(0x61, uint8_t(pc.in8(0x61) | 0x03));
  // Counter 2 in one-shot mode, low byte only: each byte written times one pulse.
  pc.out8(0x43, 0x90);
  uint8_t width = 0;
  pc.set_vector(0x08, pc.install_routine(0x0900, [&width](machine::Registers&) {
    // Widths run from 1 to 32 and start over; a count of zero would mean the longest pulse, not
    // none.
    machine::pc().out8(0x42, uint8_t(1 + (width++ & 31)));
    // Without this end of interrupt the controller would hold back the next timer tick.
    machine::pc().out8(0x20, 0x20);
  }));
  pc.out8(0x21, 0x00);
  pc.out8(0x43, 0x34);
  // 1,193,182 / 53 is about 22,513 interrupts a second, and the widest pulse, 32 counts, ends
  // within one period.
  pc.out8(0x40, 53);
  pc.out8(0x40, 0);
  std::vector<int16_t> sound;
  for (auto _ : state) {
    machine.run_for(100 * machine::MILLISECOND);
    sound.clear();
    machine.audio.render(machine.clock.now(), sound);
  }
  state.counters["realtime_factor"] = benchmark::Counter(0.1 * double(state.iterations()), benchmark::Counter::kIsRate);
  machine::bind_pc(nullptr);
}
BENCHMARK(BM_SpeakerPulseWidths)->Unit(benchmark::kMillisecond);

}  // namespace
