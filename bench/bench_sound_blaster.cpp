// What the Sound Blaster model costs the host per 100 ms of virtual time: the DSP taking one
// byte per sample from DMA channel 1 in auto-initialised high-speed mode (43,478 bytes a second,
// stereo on the Pro and mono on the older card), with the host mixer taking the sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "machine/sb_dsp.h"

namespace {

constexpr uint16_t BASE = 0x220;
constexpr uint32_t RING = 0x40000;

void dsp_write(machine::Pc& pc, uint8_t byte) { pc.out8(BASE + 0x0C, byte); }

void BM_SoundBlasterHighSpeed(benchmark::State& state) {
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  config.sound_blaster.model = state.range(0) ? machine::SoundBlasterModel::Pro : machine::SoundBlasterModel::Sb2;
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  machine::Pc& pc = machine.pc;
  for (uint32_t i = 0; i < 4096; ++i) machine.write(RING + i, uint8_t(i * 37));
  pc.out8(BASE + 0x06, 1);
  pc.out8(BASE + 0x06, 0);
  machine.run_for(100 * machine::MICROSECOND);
  pc.out8(BASE + 0x04, 0x0E);
  pc.out8(BASE + 0x05, state.range(0) ? 0x22 : 0x20);
  for (uint8_t byte : {0xD1, 0x40, 0xE9}) dsp_write(pc, byte);
  pc.out8(0x0A, 0x05);
  pc.out8(0x0B, 0x59);
  pc.out8(0x0C, 0);
  pc.out8(0x02, 0x00);
  pc.out8(0x02, 0x00);
  pc.out8(0x83, 0x04);
  pc.out8(0x03, 0xFF);
  pc.out8(0x03, 0x0F);
  pc.out8(0x0A, 0x01);
  for (uint8_t byte : {0x48, 0xFF, 0x0F, 0x90}) dsp_write(pc, byte);
  std::vector<int16_t> sound;
  for (auto _ : state) {
    machine.run_for(100 * machine::MILLISECOND);
    sound.clear();
    machine.audio.render(machine.clock.now(), sound);
  }
  if (!machine.sound_blaster->playing()) state.SkipWithError("the card does not play");
  state.counters["realtime_factor"] = benchmark::Counter(0.1 * double(state.iterations()), benchmark::Counter::kIsRate);
  machine::bind_pc(nullptr);
}
BENCHMARK(BM_SoundBlasterHighSpeed)->Arg(0)->Arg(1)->ArgName("stereo")->Unit(benchmark::kMillisecond);

}  // namespace
