// Mixing throughput of the player's software mixer: output frames per second for 4, 8 and 16
// active channels in each of the four output formats (8-bit mono and stereo straight into the
// ring, 16-bit sums mono and stereo through the narrowing table). One iteration mixes the whole
// 4,096-byte ring, with no tick falling inside it.
#include <benchmark/benchmark.h>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/render.h"
#include "show/player/song.h"

namespace {

namespace sp = show::player;

constexpr uint16_t SAMPLE_BYTES = 60000;
constexpr uint16_t NO_TICK = 60000;

const char* format_name(uint8_t device_byte) {
  switch (device_byte) {
    case 0x00: return "8-bit mono";
    case sp::DEVICE_STEREO_BIT: return "8-bit stereo";
    case sp::DEVICE_WIDE_MIX_BIT: return "16-bit sums mono";
    default: return "16-bit sums stereo";
  }
}

void BM_MixRing(benchmark::State& state) {
  const uint8_t device_byte = uint8_t(state.range(0));
  const int active_channels = int(state.range(1));
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  machine::Machine machine(config);
  machine::bind_pc(&machine.pc);
  sp::reset_player();
  machine::Registers r;
  r.ax = 0x4A00;  // keep a small program block, give the rest to DOS
  r.es = 0x0800;
  r.bx = 0x0100;
  machine.pc.interrupt(0x21, r);
  r = {};
  r.set_al(uint8_t(sp::PlayerFunction::Init));
  r.set_ah(device_byte);
  r.bx = 6;  // 22,222 Hz
  sp::player_call(r);

  // One 64 KB block of sample bytes stands in for a module image.
  r = {};
  r.ax = 0x4800;
  r.bx = 0x1000;
  machine.pc.interrupt(0x21, r);
  uint8_t* image = machine.pc.ram(machine::FarPtr{r.ax, 0}, 0x10000);
  uint32_t seed = 1;
  for (uint32_t i = 0; i < 0x10000; ++i) image[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  sp::song.module = sp::ModuleImage{r.ax, 0x10000, image};
  sp::song.channel_count = 16;
  for (int c = 0; c < active_channels; ++c) {
    sp::ChannelState& channel = sp::channels[c];
    channel.active = 1;
    channel.sample_length = SAMPLE_BYTES;
    channel.loop_begin = 1000;
    channel.loop_end = SAMPLE_BYTES;
    channel.volume = uint8_t(30 + c * 2);
    channel.pan_left = uint8_t(c % 2);
    channel.step = 0x6000 + uint32_t(c) * 0x2345;  // 0.375 to about 2.4 bytes a frame
  }

  const int frames_per_ring = device_byte & sp::DEVICE_STEREO_BIT ? sp::RING_BYTES / 2 : sp::RING_BYTES;
  for (auto _ : state) {
    sp::song.samples_left = sp::song.samples_per_tick = NO_TICK;
    sp::mix_region(0, sp::RING_BYTES);
    benchmark::DoNotOptimize(sp::mix_buffers.output_ring[100]);
  }
  state.SetItemsProcessed(state.iterations() * frames_per_ring);
  state.SetLabel(format_name(device_byte));
  sp::reset_player();
}

BENCHMARK(BM_MixRing)->ArgNames({"device_byte", "channels"})->ArgsProduct({{0x00, 0x80, 0x40, 0xC0}, {4, 8, 16}});

}  // namespace
