/*
 * Measures a song at the options' device rate through the player's own function, and formats
 * seconds as clock text.
 */
#include "host/play/song_length.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

SongLength measure_song_length(const std::vector<uint8_t>& image, const PlayOptions& options) {
  return show::player::measure_song_length(image, device_mix_rate(options), options.device == PlayDevice::Gus);
}

// Fractions are cut and negatives become zero: 187.9 gives "3:07", and 3600 gives "1:00:00".
std::string clock_text(double seconds) {
  auto whole = uint64_t(std::max(0.0, std::floor(seconds)));
  char text[32];
  if (whole < 3600)
    snprintf(text, sizeof text, "%u:%02u", unsigned(whole / 60), unsigned(whole % 60));
  else
    snprintf(text, sizeof text, "%llu:%02u:%02u", (unsigned long long)(whole / 3600), unsigned(whole / 60 % 60),
             unsigned(whole % 60));
  return text;
}

}  // namespace host
