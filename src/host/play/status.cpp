/*
 * Fills the display's status from a snapshot of the player and makes stored names printable;
 * module_title cuts the name out of the image and leaves the cleaning to printable_title.
 */
#include "host/play/status.h"

namespace host {

namespace {

namespace sp = show::player;

constexpr size_t TITLE_BYTES = 28;

}  // namespace

void read_player_status(PlayStatus& status, const sp::SongView& song) {
  sp::PlayerView view = sp::player_view(sp::Levels::Measure);
  status.order = view.order;
  status.order_count = uint16_t(song.orders.size());
  status.pattern = view.pattern;
  status.row = view.row;
  // The player keeps the tick rate the tempo gives, tempo x 2 / 5.
  status.tempo = unsigned(view.ticks_per_second) * 5 / 2;
  status.speed = view.speed;
  status.levels.resize(view.channel_count);
  for (size_t c = 0; c < status.levels.size(); ++c) status.levels[c] = view.channels[c].level;
}

std::string printable_title(const std::string& stored) {
  std::string title;
  for (unsigned char byte : stored) title += byte >= 0x20 && byte < 0x7F ? char(byte) : ' ';
  // With nothing but spaces both searches give npos, so the empty case is settled before substr.
  size_t end = title.find_last_not_of(' ');
  size_t begin = title.find_first_not_of(' ');
  return end == std::string::npos ? "" : title.substr(begin, end - begin + 1);
}

std::string module_title(const std::vector<uint8_t>& image) {
  std::string stored;
  // A zero byte, the field's 28 bytes or the end of a short image stops the copy.
  for (size_t i = 0; i < TITLE_BYTES && i < image.size() && image[i] != 0; ++i) stored += char(image[i]);
  return printable_title(stored);
}

}  // namespace host
