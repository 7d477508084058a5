// The song through the show's own player, in the memory the show leaves it and in the output
// formats its setup offers: it loads, plays as many rows as a general-purpose player does, and
// its mix stays inside the 8-bit output, without clipping or wrapping round, also where it loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/player_state.h"
#include "show/player/render.h"
#include "show/player/sequencer.h"
#include "show/program/memory_map.h"
#include "song_file.h"
#include "support/dos_memory.h"
#include "support/test_pc.h"

namespace song_test {
namespace {

namespace sp = show::player;

constexpr uint16_t SB_PORT = 0x220;
constexpr uint8_t SB_IRQ = 7;
constexpr uint8_t RATE_22222 = 6;
constexpr uint8_t RATE_43478 = 17;

// Rows read by the player, and whether one has come round a second time.
std::set<std::pair<uint16_t, uint8_t>> rows_read;
bool repeated = false;
void note_row(uint16_t order, uint8_t row) {
  if (!rows_read.insert({order, row}).second) repeated = true;
}

struct Rendering {
  std::vector<uint8_t> bytes;  // the ring's contents, turn after turn
  size_t rows = 0;             // rows played before the first repeat
  size_t loop_byte = 0;        // where the ring was being filled when the song came round
};

class SongInShowPlayer : public ::testing::Test {
 protected:
  testing_support::TestPc test_pc;

  SongInShowPlayer() {
    sp::reset_player();
    rows_read.clear();
    repeated = false;
    sp::set_row_observer(note_row);
  }
  ~SongInShowPlayer() override {
    sp::set_row_observer(nullptr);
    sp::reset_player();
  }

  // As the show does it: the program keeps its block, the module gets one of its own, then the
  // player is set up (and takes its buffers), loads the module and starts the song. The ring is
  // then mixed turn after turn until the song comes round, and `extra_turns` turns more.
  Rendering render(uint8_t device_byte, uint8_t rate_index, int extra_turns) {
    Rendering out;
    const std::vector<uint8_t>& image = song().image;
    testing_support::shrink_program_block(show::PSP_SEGMENT, show::PROGRAM_PARAGRAPHS);
    const uint16_t segment = testing_support::place_in_block(image);
    if (!segment) return out;

    machine::Registers r;
    r.set_al(static_cast<uint8_t>(sp::PlayerFunction::Init));
    r.set_ah(device_byte);
    r.bx = static_cast<uint16_t>(SB_IRQ << 8 | rate_index);
    r.dx = SB_PORT;
    sp::player_call(r);
    EXPECT_FALSE(r.carry) << "the card did not answer";
    EXPECT_TRUE(sp::mix_buffers.ready) << "no room for the mixing buffers next to the module";
    if (r.carry || !sp::mix_buffers.ready) return out;

    r = {};
    r.set_al(static_cast<uint8_t>(sp::PlayerFunction::Load));
    r.dx = segment;
    sp::player_call(r);
    EXPECT_FALSE(r.carry) << "the player refused the module";
    if (r.carry) return out;

    sp::start_song();
    // A song of three minutes at most, in ring turns.
    const size_t turns_max = size_t{180} * 2 * 43478 / sp::RING_BYTES + extra_turns;
    int turns_after = -1;
    for (size_t turn = 0; turns_after < extra_turns && turn < turns_max; ++turn) {
      sp::mix_region(0, sp::RING_BYTES);
      if (repeated && turns_after < 0) {
        turns_after = 0;
        out.rows = rows_read.size();
        out.loop_byte = out.bytes.size();
      } else if (turns_after >= 0) {
        ++turns_after;
      }
      out.bytes.insert(out.bytes.end(), sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES);
    }
    return out;
  }
};

// Bytes of one output of a stereo ring (`side` 0 or 1), or of a mono ring.
std::vector<uint8_t> side_of(const std::vector<uint8_t>& bytes, bool stereo, int side) {
  if (!stereo) return bytes;
  std::vector<uint8_t> one;
  for (size_t i = side; i < bytes.size(); i += 2) one.push_back(bytes[i]);
  return one;
}

int peak(const std::vector<uint8_t>& output) {
  int highest = 0;
  for (uint8_t byte : output) highest = std::max(highest, std::abs(byte - 0x80));
  return highest;
}

// A sum that wrapped round jumps by most of the byte range from one frame to the next.
size_t wraps(const std::vector<uint8_t>& output) {
  size_t count = 0;
  for (size_t i = 1; i < output.size(); ++i) count += std::abs(output[i] - output[i - 1]) > 160;
  return count;
}

size_t clipped(const std::vector<uint8_t>& output) {
  return static_cast<size_t>(std::count_if(output.begin(), output.end(), [](uint8_t b) { return b == 0 || b == 255; }));
}

TEST_F(SongInShowPlayer, PlaysTheRowsTheGeneralPlayerPlays) {
  const Rendering rendering = render(sp::DEVICE_SBPRO | sp::DEVICE_STEREO_BIT | sp::DEVICE_WIDE_MIX_BIT, RATE_43478, 0);
  EXPECT_EQ(rendering.rows, static_cast<size_t>(rows_until_repeat(song())));
  // 22 kHz stereo frames of two bytes: the song lasts two to three minutes here too.
  const double seconds = rendering.loop_byte / 2.0 / 21739.0;
  EXPECT_GE(seconds, 120.0);
  EXPECT_LE(seconds, 180.0);
}

struct OutputFormat {
  const char* name;
  uint8_t device_byte;
};

void PrintTo(const OutputFormat& format, std::ostream* out) { *out << format.name; }

class SongInEveryFormat : public SongInShowPlayer, public ::testing::WithParamInterface<OutputFormat> {};

// Wide formats saturate at the ends of their window, narrow ones wrap round: the song must do
// neither, through the song and a few turns of the ring past its loop, and still come near full
// scale. (In stereo each side carries about half the channels.)
TEST_P(SongInEveryFormat, StaysInsideTheOutputNearFullScale) {
  const uint8_t device_byte = GetParam().device_byte;
  const bool stereo = device_byte & sp::DEVICE_STEREO_BIT;
  const bool wide = device_byte & sp::DEVICE_WIDE_MIX_BIT;
  const Rendering rendering = render(device_byte, RATE_22222, 8);
  ASSERT_FALSE(rendering.bytes.empty());
  int loudest = 0;
  for (int side = 0; side < (stereo ? 2 : 1); ++side) {
    const std::vector<uint8_t> output = side_of(rendering.bytes, stereo, side);
    if (wide) {
      EXPECT_EQ(clipped(output), 0u) << "side " << side;
    }
    EXPECT_EQ(wraps(output), 0u) << "side " << side;
    EXPECT_LT(peak(output), 128) << "side " << side;
    loudest = std::max(loudest, peak(output));
  }
  EXPECT_GE(loudest, stereo ? 72 : 88);
}

INSTANTIATE_TEST_SUITE_P(Formats, SongInEveryFormat,
                         ::testing::Values(OutputFormat{"SbMonoWide", sp::DEVICE_SB | sp::DEVICE_WIDE_MIX_BIT},
                                           OutputFormat{"SbProStereoWide", sp::DEVICE_SBPRO | sp::DEVICE_STEREO_BIT |
                                                                               sp::DEVICE_WIDE_MIX_BIT},
                                           OutputFormat{"SbMonoNarrow", sp::DEVICE_SB},
                                           OutputFormat{"SbProStereoNarrow", sp::DEVICE_SBPRO | sp::DEVICE_STEREO_BIT}),
                         [](const ::testing::TestParamInfo<OutputFormat>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace song_test
