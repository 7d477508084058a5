// The largest song the show plays, run for real on each side of the boundary the show states:
// at the limit the music plays and nothing is said; a paragraph more and the show runs silently
// and says why in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/show/song_check.h"
#include "support/show_directory.h"
#include "support/wav_file.h"

using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

struct Side {
  uint32_t song_bytes;
  bool music;
};

TEST(SongLimit, TheStatedLimitIsWhereTheMusicStops) {
  const uint32_t largest = host::largest_song_bytes(testing_support::SOUND_BLASTER_PRO_CONFIG[1]);
  for (Side side : {Side{largest, true}, Side{largest + 1, false}}) {
    ScratchDirectory dir;
    testing_support::prepare_show_directory(dir);
    std::vector<uint8_t> song = dir.read("korvadin.000");
    std::filesystem::remove(dir.file("korvadin.000"));
    song.resize(side.song_bytes, 0);
    dir.write("korvadin.000", song);
    int status = run_command(testing_support::SHOW_PROGRAM + " --headless --dir " + dir.path() + " --until 8 --wav " +
                             dir.file("show.wav") + " 2>" + dir.file("stderr.txt"));
    EXPECT_EQ(status, 0) << side.song_bytes;
    testing_support::Sound sound = testing_support::read_wav(dir.read("show.wav"));
    EXPECT_EQ(testing_support::sound_start_seconds(sound, 0) >= 0, side.music) << side.song_bytes;
    std::vector<uint8_t> said = dir.read("stderr.txt");
    std::string text(said.begin(), said.end());
    if (side.music) {
      EXPECT_EQ(text, "") << side.song_bytes;
    } else {
      EXPECT_NE(text.find("korvadin.000 cannot play in the show: it is "), std::string::npos) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
  }
}

}  // namespace
