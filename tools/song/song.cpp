#include "song.h"

#include <cmath>

#include "instruments.h"
#include "parts.h"
#include "sections.h"

namespace song {
namespace {

constexpr size_t LOADER_READ_BYTES = 32768;
constexpr size_t LOADER_SHORTEST_LAST_READ = 68;
constexpr uint8_t SILENCE = 0x80;

// Stereo, with the amplification a general player needs to match the show's level.
constexpr uint8_t MASTER_VOLUME = s3m::STEREO_BIT | 0x50;

// The master fader: every volume of the song is scaled by it so that the loudest moment still
// fits the show's mixer when all channels are summed into one (its mono outputs).
constexpr double MIX_LEVEL = 0.85;

uint8_t faded(uint8_t volume) { return static_cast<uint8_t>(std::lround(volume * MIX_LEVEL)); }

// Each of the two low-end channels is copied to its twin on the other side, both at `gain` of the
// written volume.
constexpr double LOW_END_GAIN = 0.62;

void double_low_end(s3m::Module& module) {
  for (s3m::Pattern& pattern : module.patterns) {
    for (auto& row : pattern.rows) {
      for (auto [from, to] : {std::pair{KICK, KICK_DOUBLE}, std::pair{BASS, BASS_DOUBLE}}) {
        s3m::Cell& cell = row[from];
        if (cell.volume != s3m::NO_VOLUME) cell.volume = static_cast<uint8_t>(std::lround(cell.volume * LOW_END_GAIN));
        row[to] = cell;
      }
    }
  }
}

void apply_mix_level(s3m::Module& module) {
  for (s3m::Sample& sample : module.samples) sample.volume = faded(sample.volume);
  for (s3m::Pattern& pattern : module.patterns)
    for (auto& row : pattern.rows)
      for (s3m::Cell& cell : row)
        if (cell.volume != s3m::NO_VOLUME) cell.volume = faded(cell.volume);
}

}  // namespace

s3m::Module compose() {
  s3m::Module module;
  module.title = "korvadin";
  module.initial_speed = 6;
  module.initial_tempo = 105;
  module.master_volume = MASTER_VOLUME;
  module.channel_settings.fill(s3m::CHANNEL_OFF);
  uint8_t left = 0, right = 0;
  for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
    module.channel_settings[channel] = on_left(static_cast<Channel>(channel))
                                           ? static_cast<uint8_t>(s3m::CHANNEL_LEFT + left++)
                                           : static_cast<uint8_t>(s3m::CHANNEL_RIGHT + right++);
  }
  module.samples = make_instruments();
  module.patterns = make_patterns();
  module.orders = make_orders();
  double_low_end(module);
  apply_mix_level(module);
  return module;
}

std::vector<uint8_t> song_file() {
  std::vector<uint8_t> image = s3m::write(compose());
  while (image.size() % LOADER_READ_BYTES < LOADER_SHORTEST_LAST_READ) image.resize(image.size() + 16, SILENCE);
  return image;
}

}  // namespace song
