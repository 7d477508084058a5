#include "show/player/sequencer.h"

#include <algorithm>

#include "show/player/api.h"
#include "show/player/effects.h"
#include "show/player/mixer.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

namespace {

constexpr SequencerObserver& sequencer_observer = player_state.sequencer_observer;
constexpr RowObserver& row_observer = player_state.row_observer;

constexpr uint32_t ROW_BYTES_MAX = 0x10000;

// Reads the bytes of the current pattern in place, advancing `pattern_offset`. The packed
// length is not read: rows run on until their closing zero, as trackers that ignore the length
// play them (some files store lengths that cut their last row short). Reads stay inside the
// image, and a row that never closes stops once it has gone all round the 16-bit offset.
struct PatternReader {
  uint32_t base = ModuleImage::paragraph(song.pattern);
  uint32_t bytes_read = 0;

  uint8_t next() {
    ++bytes_read;
    return song.module.byte(base + song.pattern_offset++);
  }
  uint8_t peek(uint16_t ahead) const { return song.module.byte(base + uint16_t(song.pattern_offset + ahead)); }
  bool exhausted() const { return bytes_read >= ROW_BYTES_MAX; }
};

namespace entry {
constexpr uint8_t CHANNEL_MASK = 0x1F;
constexpr uint8_t HAS_NOTE = 0x20;  // note and instrument follow
constexpr uint8_t HAS_VOLUME = 0x40;
constexpr uint8_t HAS_COMMAND = 0x80;  // command and info follow
}  // namespace entry

bool playable_note(uint8_t note) { return note != NOTE_NONE && (note & 0x0F) < SEMITONES; }

// Takes the sample fields of the channel's instrument from its header in the image; an
// instrument the module lacks plays silence.
void load_instrument(ChannelState& channel, bool gives_instrument) {
  uint32_t header = 0;
  if (!instrument_header_offset(channel.instrument, header)) {
    channel.sample_segment = SILENT_SAMPLE_SEGMENT;
    channel.sample_length = channel.loop_begin = channel.loop_end = 0;
    if (gives_instrument) channel.volume = 0;
    return;
  }
  const ModuleImage& image = song.module;
  channel.sample_segment = image.word(header + instrument_header::SAMPLE_PARAPOINTER);
  channel.sample_length = image.word(header + instrument_header::LENGTH);
  channel.loop_begin = image.word(header + instrument_header::LOOP_BEGIN);
  channel.loop_end = image.word(header + instrument_header::LOOP_END);
  if (gives_instrument) channel.volume = std::min(image.byte(header + instrument_header::DEFAULT_VOLUME), MAX_VOLUME);
}

void decode_note(PatternReader& reader, uint8_t c, uint8_t what) {
  ChannelState& channel = channels[c];
  bool tone_portamento = false;
  if (what & entry::HAS_COMMAND) {
    uint16_t command_ahead = (what & entry::HAS_VOLUME) ? 3 : 2;
    tone_portamento = reader.peek(command_ahead) == effect::TONE_PORTAMENTO;
  }
  uint8_t note = reader.next();
  if (note == NOTE_OFF) {
    channel.active = 0;
    channel.voice_requests |= voice_request::STOP;
    reader.next();
    return;
  }
  uint8_t instrument = reader.next();
  bool gives_instrument = instrument != 0;
  if (gives_instrument) channel.instrument = uint8_t(instrument - 1);
  channel.active = 1;
  bool sounds_note = playable_note(note);
  if (!tone_portamento && sounds_note) {
    channel.voice_requests |= voice_request::START;
    channel.position = 0;
    channel.position_frac = 0;
  }
  channel.voice_requests |= voice_request::VOLUME;
  if (sounds_note) {
    uint16_t period = note_period(note, channel.instrument);
    channel.target_period = period;
    if (!tone_portamento) {
      channel.period = period;
      apply_pitch(c, period);
    }
  }
  load_instrument(channel, gives_instrument);
}

void decode_row() {
  if (song.pattern == 0) return;  // a pattern the module does not have: all its rows are empty
  PatternReader reader;
  while (!reader.exhausted()) {
    uint8_t what = reader.next();
    if (what == 0) return;
    uint8_t c = what & entry::CHANNEL_MASK;
    ChannelState& channel = channels[c];
    if (what & entry::HAS_NOTE) decode_note(reader, c, what);
    if (what & entry::HAS_VOLUME) {
      channel.volume = std::min(reader.next(), MAX_VOLUME);
      channel.voice_requests |= voice_request::VOLUME;
    }
    if (what & entry::HAS_COMMAND) {
      uint8_t command = reader.next();
      uint8_t info = reader.next();
      channel.command = command;
      if (info != 0) channel.param = info;
      // A channel that is never ticked is never heard, and its commands do not steer the song
      // either: a speed, jump or tempo there is left out, as trackers leave such channels out.
      if (command <= effect::LAST_WITH_ROW_START && c < song.channel_count) row_start_action(c, command, info);
    } else {
      channel.command = 0;
    }
  }
}

void end_vibratos() {
  for (uint8_t c = 0; c < CHANNELS; ++c) {
    ChannelState& channel = channels[c];
    if ((channel.vibrato_flags & vibrato_flag::APPLIED) && !(channel.vibrato_flags & vibrato_flag::THIS_ROW)) {
      channel.vibrato_flags &= uint8_t(~vibrato_flag::APPLIED);
      channel.vibrato_pos = 0;
      apply_pitch(c, channel.period);
    }
  }
}

void notify(SequencerEvent event) {
  if (sequencer_observer) sequencer_observer(event);
}

}  // namespace

void set_sequencer_observer(SequencerObserver observer) { sequencer_observer = observer; }
void set_row_observer(RowObserver observer) { row_observer = observer; }

void start_song() {
  read_row();
  update_timing();
  notify(SequencerEvent::SongStarted);
}

void update_timing() {
  // Every tempo the player accepts gives at least one tick per second and 49 frames per tick.
  song.samples_per_tick = uint16_t(std::max(mix_rate / std::max<uint16_t>(song.ticks_per_second, 1), 1));
  song.samples_left = song.samples_per_tick;
  song.speed_countdown = song.speed;
}

void play_tick() {
  song.samples_left = song.samples_per_tick;
  for (uint8_t c = 0; c < song.channel_count && c < CHANNELS; ++c)
    if (channels[c].command != 0) tick_action(c);
  player_flags &= uint16_t(~flag::ROW_JUST_READ);
  song.speed_countdown = uint16_t(song.speed_countdown - 1);
  if (song.speed_countdown == 0) read_row();
  ++song.ticks_done;
  notify(SequencerEvent::TickDone);
}

void read_row() {
  song.playing_order = uint16_t(song.next_order - 1);
  song.playing_row = song.row;
  if (row_observer) row_observer(song.playing_order, song.playing_row);
  player_flags |= flag::ROW_JUST_READ;
  for (ChannelState& channel : channels) {
    channel.command = 0;
    channel.arp_phase = 0;
  }
  song.speed_countdown = song.speed;
  player_flags &= uint16_t(~flag::BREAK_PENDING);
  for (ChannelState& channel : channels) channel.vibrato_flags &= uint8_t(~vibrato_flag::THIS_ROW);
  decode_row();
  end_vibratos();
  if (const VoiceOps* voices = output().voices) voices->row_read();
  song.row = uint8_t(song.row + 1);
  if (song.row >= ROWS_PER_PATTERN || flag_set(flag::BREAK_PENDING)) advance_order();
}

namespace {
// Steps 2 to 4 of advancing: the first pattern entry at or after `next_order`, wrapping at the
// end of the list. A loaded song holds a pattern before its first end; without one (no song
// loaded) the player stays on an empty pattern rather than search for ever.
void enter_next_pattern() {
  uint16_t k = song.next_order;
  for (int wraps = 0;; ++wraps) {
    while (order_entry(k) == ORDER_MARKER) ++k;
    if (order_entry(k) != ORDER_END) break;
    if (wraps == 1) {
      song.next_order = 0;
      song.pattern = 0;
      song.pattern_offset = PATTERN_ROWS_OFFSET;
      return;
    }
    k = 0;
  }
  song.next_order = uint16_t(k + 1);
  song.pattern = pattern_parapointer(order_entry(k));
  song.pattern_offset = PATTERN_ROWS_OFFSET;
}
}  // namespace

void advance_order() {
  song.row = 0;
  enter_next_pattern();
}

void jump_to_order(uint16_t order) {
  song.next_order = order;
  song.row = 0;
  enter_next_pattern();
}

uint16_t note_period(uint8_t note, uint8_t instrument) {
  uint32_t base = PERIOD_TABLE[(note & 0x0F) % SEMITONES];
  uint8_t octave = note >> 4;
  uint32_t x = NOTE_CONSTANT * base;
  if (octave > 0) x = (x >> octave) + ((x >> (octave - 1)) & 1);
  uint16_t c2spd = instrument < INSTRUMENT_SLOTS ? song.c2spd[instrument] : 0;
  if (c2spd == 0) c2spd = STANDARD_C2SPD;
  // Low octaves on a slow sample give periods past 16 bits: they stay at the lowest pitch.
  return uint16_t(std::min<uint32_t>(x / c2spd, 0xFFFF));
}

void apply_pitch(uint8_t channel, uint16_t period) {
  if (const VoiceOps* voices = output().voices)
    voices->set_pitch(channel, period);
  else
    period_to_step(channel, period);
}

void apply_volume(uint8_t channel) {
  if (const VoiceOps* voices = output().voices)
    voices->set_volume(channel, (player_state.muted_channels >> channel) & 1 ? 0 : channels[channel].volume);
}

}  // namespace show::player
