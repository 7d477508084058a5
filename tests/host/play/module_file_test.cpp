// What korvadin-play does to a file before the player sees it: samples the player cannot take
// are converted in the copy, instruments without a playable sample are made silent.
#include "host/play/module_file.h"

#include <cmath>
#include <numbers>

#include "play_fixture.h"
#include "support/tone_analysis.h"
#include "support/wav_file.h"

namespace play_test {
namespace {

uint16_t get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
size_t instrument_header(const std::vector<uint8_t>& image, int i) {
  return size_t(get16(image, 0x60 + get16(image, 0x20) + 2 * i)) * 16;
}
size_t sample_start(const std::vector<uint8_t>& image, int i) {
  return size_t(get16(image, instrument_header(image, i) + 0x0E)) * 16;
}

TEST(ModuleFile, SignedSamplesBecomeUnsigned) {
  s3m::Module module = one_channel_module();
  std::vector<uint8_t> unsigned_image = s3m::write(module);
  module.file_format = s3m::FORMAT_SIGNED;
  std::vector<uint8_t> signed_image = s3m::write(module);
  ASSERT_NE(signed_image, unsigned_image);
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(signed_image, converted, reason)) << reason;
  ASSERT_GE(converted.image.size(), unsigned_image.size());
  converted.image.resize(unsigned_image.size());  // what follows is the sample's continuation
  EXPECT_EQ(converted.image, unsigned_image);
  EXPECT_TRUE(converted.notices.empty());
}

TEST(ModuleFile, WideAndStereoSamplesBecomeEightBitMono) {
  std::vector<uint8_t> image = s3m::write(one_channel_module());
  image.resize((image.size() + 15) / 16 * 16);
  // A signed 16-bit stereo sample of 100 frames appended to the file: all left values, then
  // all right values.
  size_t start = image.size();
  std::vector<int> left, right;
  for (int i = 0; i < 100; ++i) {
    left.push_back(i * 600 - 30000);
    right.push_back(20000 - i * 300);
  }
  image.resize(start + 400);
  for (int i = 0; i < 100; ++i) {
    put16(image, start + 2 * i, uint16_t(int16_t(left[i])));
    put16(image, start + 200 + 2 * i, uint16_t(int16_t(right[i])));
  }
  size_t header = instrument_header(image, 0);
  put16(image, header + 0x0E, uint16_t(start / 16));
  put16(image, header + 0x10, 100);
  put16(image, header + 0x18, 100);
  image[header + 0x1F] |= 0x06;
  put16(image, 0x2A, s3m::FORMAT_SIGNED);
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(image, converted, reason)) << reason;
  EXPECT_EQ(converted.image[header + 0x1F] & 0x06, 0);
  // Packed behind the patterns again, in the quarter of its place it now needs, and followed by
  // its loop once more for as far as a run of the mixer reads past it.
  size_t packed = sample_start(converted.image, 0);
  EXPECT_LT(packed, start);
  EXPECT_EQ(converted.image.size(), packed + 100 + 1280);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(converted.image[packed + i], uint8_t((((left[i] + right[i]) / 2) >> 8) + 128)) << i;
}

TEST(ModuleFile, InstrumentsWithoutSampleAreSilent) {
  s3m::Module module = one_channel_module();
  module.samples.push_back(module.samples[0]);
  std::vector<uint8_t> image = s3m::write(module);
  image[instrument_header(image, 1)] = 2;  // an AdLib melody instrument
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(image, converted, reason)) << reason;
  EXPECT_EQ(converted.notices, std::vector<std::string>{"AdLib instruments are silent"});
  EXPECT_GE(sample_start(converted.image, 1), converted.image.size()) << "points past the image";
  EXPECT_EQ(get16(converted.image, instrument_header(converted.image, 1) + 0x10), 0);
  EXPECT_EQ(sample_start(converted.image, 0), sample_start(image, 0)) << "the sample instrument is kept";
}

TEST(ModuleFile, SamplesThatOverlapOrAreSharedAreKeptWhole) {
  // Three instruments: two on one sample, the shorter first; a third starting inside the first
  // sample. Packing them together would have written past the image.
  s3m::Module module = one_channel_module();
  for (int i = 0; i < 2; ++i) module.samples.push_back(module.samples[0]);
  std::vector<uint8_t> image = s3m::write(module);
  size_t first = sample_start(image, 0);
  put16(image, instrument_header(image, 1) + 0x0E, uint16_t(first / 16));
  put16(image, instrument_header(image, 0) + 0x10, 100);
  put16(image, instrument_header(image, 2) + 0x0E, uint16_t(first / 16 + 1));
  put16(image, 0x2A, s3m::FORMAT_SIGNED);  // every sample converted in place
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(image, converted, reason)) << reason;
  EXPECT_EQ(converted.image.size(), image.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sample_start(converted.image, i), sample_start(image, i)) << i;

  // Without the third, the shared sample is packed as long as its longer instrument.
  put16(image, instrument_header(image, 2) + 0x0E, uint16_t(first / 16));
  ASSERT_TRUE(host::prepare_module(image, converted, reason)) << reason;
  EXPECT_EQ(sample_start(converted.image, 0), sample_start(converted.image, 1));
  EXPECT_GE(converted.image.size(), sample_start(converted.image, 0) + 4000);
}

// Behind each sample the bytes a run of the mixer may read past its end: the loop once more, or
// silence after a sample that does not loop.
TEST(ModuleFile, SamplesGoOnAsTheyWouldBehindTheirEnd) {
  s3m::Module module = one_channel_module();
  module.samples[0].data.resize(100);
  module.samples[0].loop_start = 40;
  module.samples[0].loop_end = 70;
  module.samples.push_back(module.samples[0]);
  module.samples[1].loop = false;
  host::ModuleFile converted;
  std::string reason;
  ASSERT_TRUE(host::prepare_module(s3m::write(module), converted, reason)) << reason;
  const std::vector<uint8_t>& image = converted.image;
  size_t looped = sample_start(image, 0), once = sample_start(image, 1);
  ASSERT_GE(once, looped + 70 + 1280);
  for (size_t i = 0; i < 1280; ++i) {
    ASSERT_EQ(image[looped + 70 + i], module.samples[0].data[40 + i % 30]) << i;
    ASSERT_EQ(image[once + 100 + i], 0x80) << i;
  }
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(image[once + i], module.samples[1].data[i]) << i;
}

// A sine of 32 bytes in a loop of its own, as chip tunes have them: each device plays a steady
// tone, without a gap or a burst of other bytes where the loop comes round.
TEST_F(PlayFixture, ShortLoopsSoundAsASteadyTone) {
  s3m::Module module = one_channel_module(6);
  module.samples[0].data.clear();
  for (int i = 0; i < 32; ++i)
    module.samples[0].data.push_back(uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / 32))));
  module.samples[0].loop_end = 32;
  module.samples[0].volume = 64;
  module.patterns[0].rows[0][0] = cell(s3m::note(5, 0), 64);
  for (host::PlayDevice device : {host::PlayDevice::SbPro, host::PlayDevice::Sb, host::PlayDevice::Lpt}) {
    host::PlayOptions options;
    options.device = device;
    options.seconds = 1.0;
    options.wav_path = directory.file("tone.wav");
    ASSERT_EQ(play(s3m::write(module), options).status, 0) << host::device_name(device);
    testing_support::Sound sound = testing_support::read_wav(directory.read("tone.wav"));
    std::vector<double> steady = sound.stretch(0.2, 0.9).mono();
    double hz = testing_support::dominant_frequency(steady, 400, 700);
    EXPECT_NEAR(hz, 8363.0 * 2 / 32, 3) << host::device_name(device);
    // In every 10 ms, nearly all of the sound is the tone.
    double least_pure = 1;
    for (double t = 0.2; t < 0.9; t += 0.01) {
      std::vector<double> window = sound.stretch(t, t + 0.01).mono();
      least_pure = std::min(
          least_pure, testing_support::tone_amplitude(window, hz) / (std::sqrt(2.0) * testing_support::rms(window)));
    }
    EXPECT_GT(least_pure, 0.9) << host::device_name(device);
  }
}

}  // namespace
}  // namespace play_test
