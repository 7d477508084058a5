// The show's song as the build writes it: reproducible, accepted and timed by a general-purpose
// player (libopenmpt), within what the show's own loader, player and mixer can take, and using
// the effects the player offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <set>
#include <string>
#include <vector>

#include "s3m_writer.h"
#include "show/program/memory_map.h"
#include "song_file.h"

namespace song_test {
namespace {

TEST(Song, GeneralPlayerPlaysItForTwoToThreeMinutes) {
  openmpt::module player(song().image);
  EXPECT_GE(player.get_duration_seconds(), 120.0);
  EXPECT_LE(player.get_duration_seconds(), 180.0);
  EXPECT_EQ(player.get_num_channels(), static_cast<int>(song().left_channels.size() + song().right_channels.size()));
  EXPECT_FALSE(song().left_channels.empty());
  EXPECT_FALSE(song().right_channels.empty());

  // Every row the walk of the order list expects, libopenmpt plays, and no other.
  std::set<std::pair<int, int>> visited;
  std::vector<float> frames(64);
  while (player.read(22050, frames.size(), frames.data()) > 0)
    visited.insert({player.get_current_order(), player.get_current_row()});
  const int expected_rows = rows_until_repeat(song());
  EXPECT_GT(expected_rows, 16 * 64);
  EXPECT_EQ(static_cast<int>(visited.size()), expected_rows);
}

// Peak of the song mixed to one channel, in units of one channel playing a full-scale sample at
// volume 64 (the player's mixer sums channels in those units). Channels not in `heard` are muted.
double peak_in_channel_units(const std::vector<uint8_t>& image, const std::vector<int>& heard) {
  auto render = [](std::vector<uint8_t> bytes, const std::vector<int>* only) {
    bytes[0x33] &= 0x7F;  // mono: every channel in the middle, so the sum is plain
    openmpt::module_ext player(bytes);
    auto* interactive = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
    if (only) {
      for (int channel = 0; channel < player.get_num_channels(); ++channel)
        interactive->set_channel_mute_status(channel, std::find(only->begin(), only->end(), channel) == only->end());
    }
    player.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    player.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
    std::vector<float> frames(1024);
    double peak = 0.0;
    while (size_t count = player.read(22050, frames.size(), frames.data()))
      for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<double>(frames[i])));
    return peak;
  };
  // The same header and channels with one full-scale square wave instead of the song.
  s3m::Module reference;
  reference.master_volume = image[0x33];
  reference.global_volume = image[0x30];
  std::copy(image.begin() + 0x40, image.begin() + 0x60, reference.channel_settings.begin());
  s3m::Sample square;
  for (int i = 0; i < 4096; ++i) square.data.push_back(i % 2048 < 1024 ? 0xFF : 0x01);
  square.loop = true;
  square.loop_end = 4096;
  reference.samples = {square};
  reference.patterns.resize(1);
  reference.patterns[0].rows[0][0] = {s3m::note(4, 0), 1, 64, 0, 0};
  reference.orders = {0, s3m::ORDER_END};
  return render(image, &heard) / render(s3m::write(reference), nullptr) * 127.0 / 128.0;
}

TEST(Song, FitsTheMixersHeadroom) {
  // The show's mixer on a mono Sound Blaster sums all channels into a window of +-341 sample
  // units around zero (2.66 full-scale channels) and clips beyond it; stereo does the same per
  // side. A little room is left for the player's timing, which differs by a tick here and there.
  const double limit = 2.55;
  std::vector<int> all = song().left_channels;
  all.insert(all.end(), song().right_channels.begin(), song().right_channels.end());
  const double mono = peak_in_channel_units(song().image, all);
  const double left = peak_in_channel_units(song().image, song().left_channels);
  const double right = peak_in_channel_units(song().image, song().right_channels);
  EXPECT_LE(mono, limit);
  EXPECT_LE(left, limit);
  EXPECT_LE(right, limit);
  // And it is not needlessly quiet.
  EXPECT_GE(mono, 2.0);
  RecordProperty("peak_mono", std::to_string(mono));
}

TEST(Song, FitsTheShowsLoaderMemoryAndPlayer) {
  const SongFile& file = song();
  // The loader reads 32 KB at a time and takes a last read of fewer than 68 bytes for a failure.
  EXPECT_GE(file.image.size() % 32768, 68u);
  // The module shares the memory above the program with the player's mixing buffers (at most
  // 48,128 bytes) and the DOS memory control blocks.
  constexpr size_t CONVENTIONAL_TOP_PARAGRAPH = 0xA000;
  const size_t free_bytes = (CONVENTIONAL_TOP_PARAGRAPH - show::PSP_SEGMENT - show::PROGRAM_PARAGRAPHS) * 16;
  EXPECT_LE(file.image.size() + 48128 + 3 * 16, free_bytes);

  ASSERT_FALSE(file.samples.empty());
  ASSERT_LE(file.samples.size(), 99u);
  for (size_t i = 0; i < file.samples.size(); ++i) {
    const SampleHeader& sample = file.samples[i];
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    // The player keeps lengths, loop points and C2Spd in 16 bits.
    EXPECT_LT(sample.length, 65536u);
    EXPECT_GT(sample.c2spd, 3495u);
    EXPECT_LT(sample.c2spd, 65536u);
    ASSERT_LE(sample.data_at + sample.length, file.image.size());
    const uint8_t* data = &file.image[sample.data_at];
    // The mixer reads up to 1,280 bytes past the end before it tests it: a loop goes on past its
    // end, a one-shot ends in silence, so nothing else is heard there.
    constexpr uint32_t OVERRUN = 1280;
    if (sample.looped) {
      ASSERT_LT(sample.loop_begin, sample.loop_end);
      ASSERT_LE(sample.loop_end + OVERRUN, sample.length);
      const uint32_t loop_length = sample.loop_end - sample.loop_begin;
      for (uint32_t k = 0; k < OVERRUN; ++k)
        ASSERT_EQ(data[sample.loop_end + k], data[sample.loop_begin + k % loop_length]) << "byte " << k;
    } else {
      ASSERT_GE(sample.length, OVERRUN);
      for (uint32_t k = sample.length - OVERRUN; k < sample.length; ++k) ASSERT_EQ(data[k], 0x80) << "byte " << k;
    }
  }
}

TEST(Song, ShowsOffEveryEffectThePlayerHas) {
  const SongFile& file = song();
  std::set<std::string> used;
  std::set<int> volumes_out_of_range;
  for (size_t pattern = 0; pattern < file.patterns_at.size(); ++pattern) {
    file.for_each_entry(pattern, [&](int, int, const s3m::Cell& cell) {
      if (cell.volume != s3m::NO_VOLUME && cell.volume > 64) volumes_out_of_range.insert(cell.volume);
      if (cell.command == 0) return;
      std::string name(1, static_cast<char>('A' + cell.command - 1));
      if (name == "S") name += "0123456789ABCDEF"[cell.info >> 4];
      used.insert(name);
    });
  }
  for (const char* effect : {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "O", "Q", "SC", "SD", "SE", "T"})
    EXPECT_TRUE(used.count(effect)) << effect;
  EXPECT_TRUE(volumes_out_of_range.empty());
  EXPECT_NE(std::find(file.orders.begin(), file.orders.end(), s3m::ORDER_MARKER), file.orders.end());
  EXPECT_NE(std::find(file.orders.begin(), file.orders.end(), s3m::ORDER_END), file.orders.end());
}

}  // namespace
}  // namespace song_test
