// The software mixer: steps, tables, the ring refill, runs and their ends, the four output
// formats, and samples that reach past the module image.
#include <cstring>

#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

constexpr uint32_t STEP_ONE = 0x10000;

class Mixer : public PlayerFixture {
 protected:
  // The player set up for a format, `module` loaded, and ticks far apart so a test mixes
  // without the song moving.
  void prepare(uint8_t device_byte, const s3m::Module& module = small_module()) {
    prepare(device_byte, s3m::write(module));
  }
  void prepare(uint8_t device_byte, const std::vector<uint8_t>& image) {
    ASSERT_TRUE(init(device_byte, 6));
    ASSERT_TRUE(load(image));
    sp::song.speed = sp::song.speed_countdown = 1000;
    sp::update_timing();
    sp::song.samples_per_tick = sp::song.samples_left = 60000;
  }
  static uint16_t sample_parapointer(uint8_t instrument) {
    uint32_t header = 0;
    EXPECT_TRUE(sp::instrument_header_offset(instrument, header));
    return sp::song.module.word(header + 0x0E);
  }
  static sp::ChannelState& play(uint8_t c, uint8_t instrument, uint32_t step, uint8_t volume = 64) {
    sp::ChannelState& channel = sp::channels[c];
    uint32_t header = 0;
    EXPECT_TRUE(sp::instrument_header_offset(instrument, header));
    channel.active = 1;
    channel.sample_segment = sp::song.module.word(header + 0x0E);
    channel.sample_length = sp::song.module.word(header + 0x10);
    channel.loop_begin = sp::song.module.word(header + 0x14);
    channel.loop_end = sp::song.module.word(header + 0x18);
    channel.position = 0;
    channel.position_frac = 0;
    channel.step = step;
    channel.volume = volume;
    return channel;
  }
  static uint16_t frames_rendered() { return uint16_t(60000 - sp::song.samples_left); }
  static std::vector<uint8_t> ring(size_t bytes = sp::RING_BYTES) {
    return std::vector<uint8_t>(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + bytes);
  }
  static int table(uint8_t volume, uint8_t sample) { return sp::mix_buffers.volume_tables[volume * 256 + sample]; }
};

// Writes a word of instrument i's header in a file image, for values the writer refuses.
void set_instrument_word(std::vector<uint8_t>& image, int i, uint32_t field, uint16_t value) {
  uint32_t table = 0x60u + uint32_t(image[0x20] | (image[0x21] << 8));
  uint32_t header = uint32_t(image[table + 2 * i] | (image[table + 2 * i + 1] << 8)) * 16;
  image[header + field] = uint8_t(value);
  image[header + field + 1] = uint8_t(value >> 8);
}
constexpr uint32_t LOOP_BEGIN = 0x14, LOOP_END = 0x18;

s3m::Module module_with_sample(std::vector<uint8_t> data, bool loop, uint32_t loop_start = 0, uint32_t loop_end = 0) {
  s3m::Module module = small_module();
  module.samples[0].data = std::move(data);
  module.samples[0].loop = loop;
  module.samples[0].loop_start = loop_start;
  module.samples[0].loop_end = loop ? (loop_end ? loop_end : uint32_t(module.samples[0].data.size())) : 0;
  return module;
}

std::vector<uint8_t> noise_bytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return bytes;
}

TEST_F(Mixer, PeriodToStep) {
  const struct {
    uint16_t rate, period;
    uint32_t step;
  } cases[] = {
      {22222, 1712, 24660},               // 0.3763
      {22222, 28, (23u << 16) | 624},     // 23.0095: the period doubled three times
      {22222, 0, 0},                      // holds its byte
      {11111, 1712, 49321},               // half the rate, twice the step
      {43478, 218, (1u << 16) | 33456},   // doubled once
      {10000, 1, (1431u << 16) | 46080},  // doubled eight times
  };
  for (const auto& c : cases) {
    sp::mix_rate = c.rate;
    sp::period_to_step(0, c.period);
    EXPECT_EQ(sp::channels[0].step, c.step) << c.rate << " " << c.period;
  }
}

TEST_F(Mixer, WideVolumeTables) {
  prepare(sp::DEVICE_WIDE_MIX_BIT);
  EXPECT_EQ(table(64, 0), -128);
  EXPECT_EQ(table(64, 255), 127);
  EXPECT_EQ(table(32, 0), -64);
  EXPECT_EQ(table(1, 0), -2);
  EXPECT_EQ(table(1, 127), 0) << "truncated toward zero";
  EXPECT_EQ(table(63, 1), -125);
  for (int u = 0; u < 256; ++u) EXPECT_EQ(table(0, uint8_t(u)), 0);
}

TEST_F(Mixer, NarrowVolumeTablesTradeHeadroomForLoudness) {
  prepare(0x00);  // four channels in mind (built before the load): divisor 208
  EXPECT_EQ(table(64, 0), -39);
  EXPECT_EQ(table(64, 255), 39);
  EXPECT_EQ(table(1, 232), 1) << "104 / 208 rounds away from zero";
  EXPECT_EQ(table(1, 231), 0);
  EXPECT_EQ(table(1, 24), -1);
  EXPECT_EQ(table(64, 128), 0);
  for (int u = 0; u < 256; ++u) EXPECT_EQ(table(0, uint8_t(u)), 0);

  sp::reset_player();
  prepare(sp::DEVICE_STEREO_BIT);  // stereo: headroom 66, divisor 190
  EXPECT_EQ(table(64, 0), -43);
  EXPECT_EQ(table(64, 255), 43);

  sp::song.channel_count = 1;
  sp::build_volume_tables();
  EXPECT_EQ(table(64, 0), -128) << "one channel alone fills the byte";
  EXPECT_EQ(table(64, 255), 127);
}

TEST_F(Mixer, NarrowingTable) {
  prepare(sp::DEVICE_WIDE_MIX_BIT);
  const struct {
    uint8_t gain;
    std::vector<std::pair<uint16_t, uint8_t>> entries;
  } cases[] = {
      {0x30, {{0, 0}, {682, 0}, {683, 0}, {1023, 127}, {1024, 128}, {1364, 255}, {1365, 255}, {2047, 255}}},
      {0x60, {{852, 0}, {853, 0}, {1024, 128}, {1193, 255}, {1194, 255}, {900, 35}}},
      {0x85, {{0, 0}, {1024, 128}, {2047, 255}}},  // bit 7 ignored, below 16 counts as 16
  };
  for (const auto& c : cases) {
    sp::wide_gain = c.gain;
    sp::build_volume_tables();
    for (auto [x, out] : c.entries) EXPECT_EQ(sp::narrowing(x), out) << std::hex << int(c.gain) << " " << std::dec << x;
  }
  EXPECT_EQ(sp::narrowing(0xFF00), 0) << "a sum below zero saturates low";
  EXPECT_EQ(sp::narrowing(3000), 255) << "a sum past the table saturates high";
}

TEST_F(Mixer, WideOutputBytes) {
  std::vector<uint8_t> alternating(2000);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 255 : 0;
  prepare(sp::DEVICE_WIDE_MIX_BIT, module_with_sample(alternating, true));
  sp::mix_region(0, 8);
  EXPECT_EQ(ring()[0], 128) << "silence";
  play(0, 0, STEP_ONE);
  sp::mix_region(0, 4);
  EXPECT_EQ(ring(4), (std::vector<uint8_t>{175, 79, 175, 79})) << "the first frame plays byte 1";
  // Three loud channels together pass the window: the conversion clips.
  sp::song.channel_count = 3;
  for (uint8_t c = 0; c < 3; ++c) play(c, 0, STEP_ONE);
  sp::mix_region(0, 2);
  EXPECT_EQ(ring()[0], 255);
  EXPECT_EQ(ring()[1], 0);
}

TEST_F(Mixer, RefillRing) {
  prepare(0x00);
  const struct {
    uint16_t previous, position, frames, cursor;
  } cases[] = {
      {1000, 1000, 4096, 1000},                            // the same position is one full turn
      {1000, 0, 3096, 4096},                               // only up to the ring's end
      {1000, 3000, 2000, 3000}, {3000, 1000, 2096, 1000},  // round the end and on from the start
      {0, 4095, 4094, 4094},                               // rounded down to even
  };
  for (const auto& c : cases) {
    sp::last_play_position = c.previous;
    sp::song.samples_left = 60000;
    sp::refill_ring(c.position);
    EXPECT_EQ(frames_rendered(), c.frames) << c.previous << " -> " << c.position;
    EXPECT_EQ(sp::mix_cursor, c.cursor);
    EXPECT_EQ(sp::last_play_position, c.position & 0x0FFE);
  }
}

// Per-frame arithmetic without runs, for samples whose end is never reached.
std::vector<int> reference_frames(const sp::ChannelState& channel, const uint8_t* sample, int frames) {
  std::vector<int> out;
  uint32_t position = (uint32_t(channel.position) << 16) | channel.position_frac;
  for (int i = 0; i < frames; ++i) {
    position += channel.step;
    out.push_back(sp::mix_buffers.volume_tables[channel.volume * 256 + sample[position >> 16]]);
  }
  return out;
}

TEST_F(Mixer, EveryFormatMatchesThePerFrameArithmetic) {
  for (uint8_t device_byte : {0x00, 0x80, 0x40, 0xC0}) {
    sp::reset_player();
    bool stereo = device_byte & 0x80, wide = device_byte & 0x40;
    s3m::Module module = module_with_sample(noise_bytes(60000, 7), false);
    module.samples.push_back(ramp_sample(30000));
    prepare(device_byte, module);
    const uint8_t* first = pc().ram({uint16_t(image_segment + sample_parapointer(0)), 0}, 1);
    const uint8_t* second = pc().ram({uint16_t(image_segment + sample_parapointer(1)), 0}, 1);
    // A left and a right channel; every region is one tick longer than a run.
    sp::ChannelState left = play(0, 0, 0x2A8F3, 50);
    sp::ChannelState right = play(1, 1, 0x0C01D, 33);
    ASSERT_EQ(sp::channels[0].pan_left, 1);
    ASSERT_EQ(sp::channels[1].pan_left, 0);
    sp::mix_region(0, sp::RING_BYTES);
    int frames = stereo ? 2048 : 4096;
    std::vector<int> l = reference_frames(left, first, frames), r = reference_frames(right, second, frames);
    std::vector<uint8_t> expected(sp::RING_BYTES);
    for (int f = 0; f < frames; ++f) {
      if (stereo) {
        int zero = wide ? 1024 : 128;
        expected[2 * f] = uint8_t(wide ? sp::narrowing(uint16_t(zero + r[f])) : zero + r[f]);
        expected[2 * f + 1] = uint8_t(wide ? sp::narrowing(uint16_t(zero + l[f])) : zero + l[f]);
      } else {
        expected[f] = uint8_t(wide ? sp::narrowing(uint16_t(1024 + l[f] + r[f])) : 128 + l[f] + r[f]);
      }
    }
    EXPECT_EQ(ring(), expected) << "device byte " << std::hex << int(device_byte);
    EXPECT_EQ(sp::channels[0].position, uint16_t((uint64_t(left.step) * frames) >> 16));
  }
}

TEST_F(Mixer, UnloopedSampleEndsAndFallsSilent) {
  s3m::Module module = module_with_sample(noise_bytes(100, 3), false);
  module.samples.push_back(ramp_sample(3000, true));
  prepare(0x00, module);
  play(1, 1, STEP_ONE / 3, 40);
  std::vector<uint8_t> only_second = (sp::mix_region(0, 1000), ring());
  play(1, 1, STEP_ONE / 3, 40);
  play(0, 0, STEP_ONE, 64);
  sp::mix_region(0, 1000);
  std::vector<uint8_t> both = ring();
  EXPECT_EQ(sp::channels[0].active, 0);
  EXPECT_EQ(sp::channels[1].active, 1);
  // The run that passes the end reaches 256 bytes beyond it; the end is tested only then.
  EXPECT_EQ(sp::channels[0].position, 356);
  EXPECT_NE(std::vector<uint8_t>(both.begin(), both.begin() + 356),
            std::vector<uint8_t>(only_second.begin(), only_second.begin() + 356));
  EXPECT_EQ(std::vector<uint8_t>(both.begin() + 356, both.begin() + 1000),
            std::vector<uint8_t>(only_second.begin() + 356, only_second.begin() + 1000));
}

TEST_F(Mixer, RunEnds) {
  s3m::Module module = module_with_sample(noise_bytes(200, 5), true, 100, 110);
  module.samples.push_back(module_with_sample(noise_bytes(200, 6), true, 40, 50).samples[0]);
  module.samples.push_back(ramp_sample(100));
  std::vector<uint8_t> image = s3m::write(module);
  set_instrument_word(image, 1, LOOP_BEGIN, 50);
  prepare(0x00, image);
  uint16_t at = 0;

  // A run that overshoots the loop end by many loop lengths comes back inside the loop.
  play(0, 0, 40 * STEP_ONE);
  EXPECT_TRUE(sp::mix_channel_run(0, 9, at));
  EXPECT_EQ(sp::channels[0].position, 100) << "360 less 26 loops of 10";
  EXPECT_TRUE(sp::mix_channel_run(0, 1000, at));
  EXPECT_GE(sp::channels[0].position, 100);
  EXPECT_LT(sp::channels[0].position, 110);

  // A loop end equal to its begin: the sample ends there.
  play(0, 1, STEP_ONE);
  EXPECT_FALSE(sp::mix_channel_run(0, 1000, at));
  EXPECT_EQ(sp::channels[0].position, 306);

  // A start beyond the end plays one run of what follows, then ends.
  play(0, 2, STEP_ONE).position = 5000;
  at = 0;
  EXPECT_FALSE(sp::mix_channel_run(0, 1000, at));
  EXPECT_EQ(sp::channels[0].position, 6000);
  EXPECT_EQ(at, 1000);
}

TEST_F(Mixer, HeldByteAndSilentVolume) {
  for (uint8_t device_byte : {0x00, 0x40}) {
    sp::reset_player();
    prepare(device_byte, module_with_sample(noise_bytes(1000, 9), true));
    const uint8_t* sample = pc().ram({uint16_t(image_segment + sample_parapointer(0)), 0}, 1);
    play(0, 0, 0).position = 17;  // period 0: step 0
    sp::mix_region(0, 100);
    uint8_t held =
        uint8_t(device_byte ? sp::narrowing(uint16_t(1024 + table(64, sample[17]))) : 128 + table(64, sample[17]));
    EXPECT_EQ(ring(100), std::vector<uint8_t>(100, held));
    play(0, 0, STEP_ONE, 0);
    sp::mix_region(0, 100);
    EXPECT_EQ(ring(100), std::vector<uint8_t>(100, 128));
  }
}

TEST_F(Mixer, NothingPastTheImageIsHeard) {
  // The sample is the last thing in the file and loops far beyond it, into memory that belongs
  // to no one: what lies there must sound as silence, whatever it holds.
  std::vector<uint8_t> image = s3m::write(module_with_sample(noise_bytes(400, 11), true));
  set_instrument_word(image, 0, LOOP_END, 60000);
  prepare(0x00, image);
  uint32_t image_end = (uint32_t(image_segment) + image_paragraphs) * 16;
  auto mix_with_memory_after_image = [&](uint8_t fill) {
    pc().fill(machine::FarPtr{uint16_t(image_end >> 4), 0}, fill, 0xFFF0);
    play(0, 0, 3 * STEP_ONE + 0x1234);
    sp::mix_region(0, sp::RING_BYTES);
    return ring();
  };
  std::vector<uint8_t> over_silence = mix_with_memory_after_image(0x80);
  std::vector<uint8_t> over_noise = mix_with_memory_after_image(0x00);
  EXPECT_EQ(over_noise, over_silence);
  EXPECT_NE(over_silence, std::vector<uint8_t>(sp::RING_BYTES, 128)) << "the sample itself is heard";

  // A sample said to lie beyond the image is silent.
  play(0, 0, STEP_ONE).sample_segment = 0xFFFF;
  sp::mix_region(0, sp::RING_BYTES);
  EXPECT_EQ(ring(), std::vector<uint8_t>(sp::RING_BYTES, 128));
}

}  // namespace
}  // namespace player_test
