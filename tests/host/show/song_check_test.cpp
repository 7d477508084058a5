// The show's judgement of a song file: what it says for each way a file fails, and the limits
// it gives, which the show's boundary run confirms.
#include "host/show/song_check.h"

#include <gtest/gtest.h>

#include "support/scratch_directory.h"

namespace {

namespace sp = show::player;

std::vector<uint8_t> real_song() {
  return testing_support::read_whole_file(std::string(KORVADIN_DATA_DIR) + "/korvadin.000");
}

// The real song with zero bytes after it, which nothing reads.
std::vector<uint8_t> song_of(size_t bytes) {
  std::vector<uint8_t> song = real_song();
  song.resize(bytes, 0);
  return song;
}

struct Case {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t device_byte;
  const char* said;  // a piece of the sentence; null: plays
};

TEST(SongCheck, SaysWhyEachKindOfFileCannotPlay) {
  const uint32_t largest = host::largest_song_bytes();
  const uint32_t largest_narrow = host::largest_song_bytes(sp::DEVICE_SB);
  ASSERT_GT(largest, real_song().size());
  const Case cases[] = {
      {"the real song", real_song(), sp::DEVICE_SB, nullptr},
      {"the largest song", song_of(largest), host::MENUS_SOUND_BLASTER, nullptr},
      {"a byte over", song_of(largest + 1), host::MENUS_SOUND_BLASTER,
       "too big to leave the player the memory it mixes in"},
      {"a byte over, mixing in bytes", song_of(largest + 1), sp::DEVICE_SB, nullptr},
      {"the largest mixing in bytes and one", song_of(largest_narrow + 1), sp::DEVICE_SB, "too big"},
      {"a byte over, on the UltraSound", song_of(largest + 1), sp::DEVICE_GUS, nullptr},
      {"the UltraSound's largest and a byte", song_of(host::largest_song_bytes(sp::DEVICE_GUS) + 1), sp::DEVICE_GUS,
       "more than the show's memory holds"},
      {"empty", {}, sp::DEVICE_SB, "empty"},
      {"99 KB of FFh", std::vector<uint8_t>(99 * 1024, 0xFF), sp::DEVICE_SB, "not a module"},
      {"a header's worth of zeros", std::vector<uint8_t>(2000, 0), sp::DEVICE_SB, "not a module"},
      {"a short last read", song_of(65536 + 10), sp::DEVICE_SB, "needs 58 bytes more"},
  };
  for (const Case& c : cases) {
    auto why = host::why_song_cannot_play(c.bytes, c.device_byte);
    if (!c.said) {
      EXPECT_FALSE(why) << c.name << ": " << *why;
      continue;
    }
    ASSERT_TRUE(why) << c.name;
    EXPECT_NE(why->find(c.said), std::string::npos) << c.name << ": " << *why;
  }
}

// The figures the README states; the boundary run shows them true on the virtual PC.
TEST(SongCheck, TheLimitsAreTheLargestThatFit) {
  auto why = host::why_song_cannot_play(song_of(200'000));
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("it is 200,000 bytes, too big to leave the player the memory it mixes in; the show plays "
                      "songs of up to 154,575 bytes"),
            std::string::npos)
      << *why;
  EXPECT_EQ(host::largest_song_bytes(sp::DEVICE_SPEAKER), 154'575u);
  EXPECT_EQ(host::largest_song_bytes(sp::DEVICE_SB), 161'487u);
  EXPECT_EQ(host::largest_song_bytes(sp::DEVICE_GUS), 202'735u);
}

}  // namespace
