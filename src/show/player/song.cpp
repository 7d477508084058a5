/*
 * Checks a module image, stores its header values in the shared `song` and `channels` records, and
 * finds the first order entry that names a pattern. A load measures the tables against the image's
 * size before it replaces the song, then sets up channels and instruments, rewinds, and last of
 * all tells an output with voices of its own. The small lookups work from the counts and image
 * held in `song`, so they depend on a load having stored those.
 */
#include "show/player/song.h"

#include <algorithm>

#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"

namespace show::player {

namespace {

constexpr uint16_t TEMPO_TICKS_NUMERATOR = 50;
constexpr uint16_t TEMPO_TICKS_DENOMINATOR = 125;
// A header without a usable speed or tempo gets the format's defaults.
constexpr uint8_t DEFAULT_SPEED = 6;
constexpr uint8_t DEFAULT_TEMPO = 125;

uint32_t instrument_table() { return module_header::ORDER_LIST + song.order_count; }
// The instrument table takes two bytes per entry: with 20 orders and 10 instruments, this table
// starts 20 + 20 = 40 bytes after the order list does.
uint32_t pattern_table() { return instrument_table() + 2u * song.instrument_count; }

}  // namespace

uint16_t tempo_ticks_per_second(uint8_t tempo) {
  // Tempo 255 gives 12,750 / 125 = 102. Tempos 0 to 2 round down to 0, which `rewind_song`
  // replaces with the default's 50.
  return uint16_t(tempo * TEMPO_TICKS_NUMERATOR / TEMPO_TICKS_DENOMINATOR);
}

const char* load_error_text(LoadError error) {
  switch (error) {
    case LoadError::None: return "no error";
    case LoadError::ImageTooSmall: return "too short for a module header";
    case LoadError::TablesOutsideImage: return "order list or parapointer tables run past the end of the file";
    case LoadError::NoPlayableOrder: return "the order list has no pattern to play";
  }
  return "unknown error";
}

uint8_t order_entry(uint16_t k) {
  return k < song.order_count ? song.module.byte(module_header::ORDER_LIST + k) : ORDER_END;
}

uint16_t pattern_parapointer(uint8_t number) {
  if (number >= song.pattern_count) return 0;
  return song.module.word(pattern_table() + 2u * number);
}

bool instrument_header_offset(uint8_t instrument, uint32_t& offset) {
  if (instrument >= std::min<int>(song.instrument_count, INSTRUMENT_SLOTS)) return false;
  offset = ModuleImage::paragraph(song.module.word(instrument_table() + 2u * instrument));
  return true;
}

namespace {
constexpr LoadError& last_error = player_state.last_load_error;
LoadError load(uint16_t segment, uint32_t image_bytes, uint8_t* image_data);
}  // namespace

LoadError last_load_error() { return last_error; }

bool rewind_song() {
  using namespace module_header;
  uint8_t speed = song.module.byte(INITIAL_SPEED);
  song.speed = speed != 0 ? speed : DEFAULT_SPEED;
  uint16_t ticks_per_second = tempo_ticks_per_second(song.module.byte(INITIAL_TEMPO));
  song.ticks_per_second = ticks_per_second != 0 ? ticks_per_second : tempo_ticks_per_second(DEFAULT_TEMPO);
  uint16_t k = 0;
  while (order_entry(k) == ORDER_MARKER) ++k;
  // The skip ends even in a list of markers alone, because entries past the order count read as
  // the end. On false, speed and tempo are already set but the position is unchanged.
  if (order_entry(k) == ORDER_END) return false;
  song.pattern = pattern_parapointer(order_entry(k));
  song.next_order = uint16_t(k + 1);
  song.pattern_offset = PATTERN_ROWS_OFFSET;
  song.row = 0;
  return true;
}

LoadError load_module(uint16_t segment, uint32_t image_bytes, uint8_t* image_data) {
  last_error = load(segment, image_bytes, image_data);
  return last_error;
}

namespace {
LoadError load(uint16_t segment, uint32_t image_bytes, uint8_t* image_data) {
  using namespace module_header;
  ModuleImage image{segment, image_bytes, image_data};
  if (image.bytes < BYTES) return LoadError::ImageTooSmall;
  uint16_t order_count = image.word(ORDER_COUNT);
  uint8_t instrument_count = image.byte(INSTRUMENT_COUNT);
  uint16_t pattern_count = image.word(PATTERN_COUNT);
  uint32_t tables_end = ORDER_LIST + order_count + 2u * instrument_count + 2u * pattern_count;
  if (tables_end > image.bytes) return LoadError::TablesOutsideImage;

  // The returns above leave the previous song as it was; from here on it is replaced, even if no
  // playable order turns up. The lookups below need these counts.
  song.module = image;
  song.order_count = order_count;
  song.instrument_count = instrument_count;
  song.pattern_count = pattern_count;

  uint8_t channel_count = 0;
  for (int c = 0; c < CHANNELS; ++c) {
    uint8_t setting = image.byte(CHANNEL_SETTINGS + uint32_t(c));
    if (setting & CHANNEL_DISABLED) continue;
    ++channel_count;
    channels[c].pan_left = (setting & uint8_t(~CHANNEL_DISABLED)) < CHANNEL_RIGHT_FIRST ? 1 : 0;
  }
  song.channel_count = channel_count;

  for (uint8_t i = 0; i < std::min<int>(instrument_count, INSTRUMENT_SLOTS); ++i) {
    uint32_t header = 0;
    instrument_header_offset(i, header);
    song.c2spd[i] = image.word(header + instrument_header::C2SPD);
    // A loop end of 0 marks a sample as not looped, so leftover loop fields are cleared in the
    // image itself, where `load_instrument` reads them later.
    if (!(image.byte(header + instrument_header::FLAGS) & instrument_header::FLAG_LOOPED)) {
      song.module.write_word(header + instrument_header::LOOP_BEGIN, 0);
      song.module.write_word(header + instrument_header::LOOP_END, 0);
    }
  }

  if (!rewind_song()) return LoadError::NoPlayableOrder;

  if (const VoiceOps* voices = output().voices) voices->samples_loaded();
  return LoadError::None;
}
}  // namespace

}  // namespace show::player
