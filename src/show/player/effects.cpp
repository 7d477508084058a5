/*
 * Turns the effect letters of a pattern entry into changes of the channel's period, volume, sample
 * position and voice, and of the song's timing. row_start_action sets up what a command needs when
 * its row is read; tick_action then runs the handler chosen by channel.command at each tick. A
 * handler that must act just once clears that command, so later ticks find nothing to do. The two
 * halves meet in the channel record: retrig_count, porta_speed and vibrato_param are loaded at row
 * start and used by the ticks.
 */
#include "show/player/effects.h"

#include <algorithm>

#include "show/player/api.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

namespace {

uint8_t high_nibble(uint8_t value) { return value >> 4; }
uint8_t low_nibble(uint8_t value) { return value & 0x0F; }
bool row_just_read() { return flag_set(flag::ROW_JUST_READ); }
uint8_t clamp_volume(int volume) { return uint8_t(std::clamp(volume, 0, int(MAX_VOLUME))); }

// --- Row-start actions ---------------------------------------------------------------------

void set_speed(ChannelState& channel, uint8_t info) {
  // Cleared before the test, so an ignored speed 0 leaves no command behind either.
  channel.command = 0;
  if (info == 0) return;  // a row of 65,536 ticks would stop the song: speed 0 is ignored
  song.speed = info;
  update_timing();
}

void set_tempo(uint8_t info) {
  uint16_t ticks_per_second = tempo_ticks_per_second(info);
  if (ticks_per_second == 0) return;  // tempo below 3 has no tick rate: ignored
  song.ticks_per_second = ticks_per_second;
  update_timing();
  if (const VoiceOps* voices = output().voices) voices->tempo_changed(ticks_per_second);
}

// A zero nibble keeps the remembered value: with 48h in memory, info 03h gives 43h, and info 00h
// leaves speed 4 and depth 8 as they were.
void set_vibrato_memory(ChannelState& channel, uint8_t info) {
  channel.vibrato_flags |= vibrato_flag::THIS_ROW;
  uint8_t speed = high_nibble(channel.vibrato_param);
  uint8_t depth = low_nibble(channel.vibrato_param);
  if (high_nibble(info) != 0) speed = high_nibble(info);
  if (low_nibble(info) != 0) depth = low_nibble(info);
  channel.vibrato_param = uint8_t((speed << 4) | depth);
}

// --- Per-tick actions ----------------------------------------------------------------------

void tone_portamento_tick(uint8_t c) {
  ChannelState& channel = channels[c];
  if (channel.period == channel.target_period) return;
  // The speed comes from porta_speed rather than param, because under L the param holds the volume
  // slide.
  uint32_t slide = 4u * channel.porta_speed;
  uint32_t p;
  if (channel.period < channel.target_period) {
    p = channel.period + slide;
    if (p >= channel.target_period) p = channel.target_period;
  } else {
    p = uint16_t(channel.period - slide);  // a slide past zero wraps and so counts as above
    if (p <= channel.target_period) p = channel.target_period;
  }
  // Catches the wrapped slide: from period 500 towards 400 at speed 255, 500 - 1020 becomes
  // 65,016, which is above PERIOD_MAX, so the channel lands on its target.
  if (p > PERIOD_MAX || p < PERIOD_MIN) p = channel.target_period;
  channel.period = clamp_period(int32_t(p));
  apply_pitch(c, channel.period);
}

// Swings the pitch around channel.period without changing it, so the swings never add up to a
// drift. The position moves before the table is read: from 12 at speed 4 it reaches entry 16
// (127), and depth 8 gives 1016 >> 4 = 63 period units.
void vibrato_tick(uint8_t c) {
  if (row_just_read()) return;
  ChannelState& channel = channels[c];
  channel.vibrato_flags |= vibrato_flag::APPLIED;
  uint8_t speed = high_nibble(channel.vibrato_param);
  uint8_t depth = low_nibble(channel.vibrato_param);
  channel.vibrato_pos = uint8_t((channel.vibrato_pos + speed) & 0x3F);
  int delta = (depth * VIBRATO_SINE[channel.vibrato_pos]) >> 4;
  apply_pitch(c, uint16_t(channel.period + delta));
}

// D, and the first half of K and L.
void volume_slide_tick(uint8_t c) {
  // This return also holds back the vibrato of K and the portamento of L, which are called at the
  // end of this function.
  if (row_just_read()) return;
  ChannelState& channel = channels[c];
  uint8_t v = channel.param;
  uint8_t x = high_nibble(v);
  uint8_t y = low_nibble(v);
  int change;
  // Must be tested first, since F1h to FFh also have both nibbles set. F0h itself goes on to the
  // next case and slides up by 15 every tick.
  if (v > 0xF0) {  // DFy: fine slide down, once
    change = -y;
    channel.command = 0;
  } else if (y == 0) {  // Dx0: up every tick
    change = x;
  } else if (v <= 0x0F) {  // D0y: down every tick
    change = -y;
  } else {  // both nibbles set (DxF included): fine slide up, once
    change = x;
    channel.command = 0;
  }
  channel.volume = clamp_volume(channel.volume + change);
  apply_volume(c);
  // The command is read again here: a fine slide has just cleared it, so neither second half runs
  // after one.
  if (channel.command == effect::VIBRATO_VOLUME_SLIDE) vibrato_tick(c);
  if (channel.command == effect::PORTAMENTO_VOLUME_SLIDE) tone_portamento_tick(c);
}

// E (down = larger period) and F.
void portamento_tick(uint8_t c, int direction) {
  if (row_just_read()) return;
  ChannelState& channel = channels[c];
  uint8_t v = channel.param;
  int amount;
  // With info 04h the period moves by 16 every tick, with E4h by 4 once, with F4h by 16 once.
  if (v < 0xE0) {
    amount = 4 * v;
  } else if (v < 0xF0) {  // extra fine, once
    amount = low_nibble(v);
    channel.command = 0;
  } else {  // fine, once
    amount = 4 * low_nibble(v);
    channel.command = 0;
  }
  channel.period = clamp_period(int32_t(channel.period) + direction * amount);
  apply_pitch(c, channel.period);
}

// Cycles through the base note, the high nibble's semitones and the low nibble's, one per tick.
// Info 47h on period 1712 plays 1712 * 52016 >> 16 = 1358 in phase 1 and uses factor 7 in phase 2.
// channel.period stays as it is, so phase 0 can return to it.
void arpeggio_tick(uint8_t c) {
  ChannelState& channel = channels[c];
  channel.arp_phase = uint8_t(channel.arp_phase + 1);
  if (channel.arp_phase == 3) channel.arp_phase = 0;
  if (channel.arp_phase == 0) {
    apply_pitch(c, channel.period);
    return;
  }
  uint8_t semitones = channel.arp_phase == 1 ? high_nibble(channel.param) : low_nibble(channel.param);
  apply_pitch(c, uint16_t((uint32_t(channel.period) * ARPEGGIO_FACTORS[semitones]) >> 16));
}

// The steps that could leave the volume range go through clamp_volume; two thirds and one half
// cannot exceed a volume already in range.
uint8_t retriggered_volume(uint8_t volume, uint8_t change) {
  int v = volume;
  switch (change) {
    case 0x1: return clamp_volume(v - 1);
    case 0x2: return clamp_volume(v - 2);
    case 0x3: return clamp_volume(v - 4);
    case 0x4: return clamp_volume(v - 8);
    case 0x5: return clamp_volume(v - 16);
    case 0x6: return uint8_t(2 * v / 3);
    case 0x7: return uint8_t(v / 2);
    case 0x9: return clamp_volume(v + 1);
    case 0xA: return clamp_volume(v + 2);
    case 0xB: return clamp_volume(v + 4);
    case 0xC: return clamp_volume(v + 8);
    case 0xD: return clamp_volume(v + 16);
    case 0xE: return clamp_volume(3 * v / 2);
    case 0xF: return clamp_volume(2 * v);
    default: return volume;  // 0 and 8
  }
}

void retrigger_tick(uint8_t c) {
  if (row_just_read()) return;
  ChannelState& channel = channels[c];
  // The row start loads the count from the low nibble, so info 93h restarts the sample at every
  // third tick counted here, one volume step louder each time. A count of 0 wraps to 255 and does
  // not fire at once.
  channel.retrig_count = uint8_t(channel.retrig_count - 1);
  if (channel.retrig_count != 0) return;
  channel.retrig_count = low_nibble(channel.param);
  channel.position = 0;
  channel.position_frac = 0;
  channel.active = 1;
  channel.volume = retriggered_volume(channel.volume, high_nibble(channel.param));
  // The mixer picks up the new position and volume from the channel at its next run; an output
  // with voices has to be told.
  if (const VoiceOps* voices = output().voices) {
    voices->stop_voice(c);
    voices->start_voice(c, channel.instrument);
    apply_volume(c);
  }
}

// Cut and delay count down in the low nibble of param itself: C3h becomes C2h, then C1h, and the
// third call cuts. 0 and 1 both act on the first call.
void special_tick(uint8_t c) {
  ChannelState& channel = channels[c];
  uint8_t y = low_nibble(channel.param);
  switch (high_nibble(channel.param)) {
    case effect::NOTE_CUT:
      if (y <= 1) {
        channel.command = 0;
        channel.active = 0;
        if (const VoiceOps* voices = output().voices) voices->set_volume(c, 0);
      } else {
        channel.param = uint8_t((effect::NOTE_CUT << 4) | (y - 1));
      }
      break;
    case effect::NOTE_DELAY:
      if (y <= 1) {
        channel.command = 0;
        // Undoes the silence that row_start_action imposed on the delayed note.
        channel.active = 1;
        if (const VoiceOps* voices = output().voices) {
          voices->stop_voice(c);
          apply_pitch(c, channel.period);
          voices->start_voice(c, channel.instrument);
          apply_volume(c);
        }
      } else {
        channel.param = uint8_t((effect::NOTE_DELAY << 4) | (y - 1));
      }
      break;
    case effect::PATTERN_DELAY: {
      // Several delays on one row multiply; the count saturates rather than wrap to 0, which
      // would make the row last 65,536 ticks.
      uint32_t countdown = uint32_t(song.speed_countdown) * (y + 1u);
      // A countdown of 6 with y = 2 becomes 18; another channel's y = 1 on the same row then makes
      // it 36.
      song.speed_countdown = uint16_t(std::min<uint32_t>(countdown, 0xFFFF));
      // Without this the countdown would be multiplied again at every tick.
      channel.command = 0;
      break;
    }
    default: break;
  }
}

}  // namespace

// Takes a signed 32-bit value so that a slide below zero ends at PERIOD_MIN instead of wrapping to
// a large period.
uint16_t clamp_period(int32_t period) { return uint16_t(std::clamp<int32_t>(period, PERIOD_MIN, PERIOD_MAX)); }

void row_start_action(uint8_t c, uint8_t command, uint8_t info) {
  ChannelState& channel = channels[c];
  switch (command) {
    case effect::SET_SPEED: set_speed(channel, info); break;
    case effect::ORDER_JUMP:
      channel.command = 0;
      if (info >= song.order_count) break;  // no such entry: the jump is ignored
      song.next_order = info;
      player_flags |= flag::BREAK_PENDING;
      break;
    // The info byte is not used and next_order is left alone, so a B on the same row keeps its
    // target.
    case effect::PATTERN_BREAK:
      player_flags |= flag::BREAK_PENDING;
      channel.command = 0;
      break;
    case effect::VOLUME_SLIDE:
      // The per-tick slide skips the tick after a row is read; D0F takes its 15 here as well.
      if (channel.param == 0x0F) channel.volume = clamp_volume(channel.volume - 15);
      break;
    case effect::TONE_PORTAMENTO:
      if (info != 0) channel.porta_speed = info;
      break;
    case effect::VIBRATO: set_vibrato_memory(channel, info); break;
    // The info byte counts 256-byte pages: 12h starts at byte 1200h.
    case effect::SAMPLE_OFFSET: channel.position = uint16_t(info << 8); break;
    case effect::RETRIGGER: channel.retrig_count = low_nibble(info); break;
    case effect::SPECIAL:
      // Keeps the note from sounding with its row: the mixer skips an inactive channel, and the
      // pending voice requests are dropped. special_tick starts it later.
      if (high_nibble(info) == effect::NOTE_DELAY) {
        channel.active = 0;
        channel.voice_requests &= uint8_t(~voice_request::ALL);
      }
      break;
    case effect::SET_TEMPO: set_tempo(info); break;
    default: break;
  }
}

// A command cleared to 0 falls through to the default, which is how one-time actions end.
void tick_action(uint8_t c) {
  switch (channels[c].command) {
    case effect::VOLUME_SLIDE:
    case effect::VIBRATO_VOLUME_SLIDE:
    case effect::PORTAMENTO_VOLUME_SLIDE: volume_slide_tick(c); break;
    case effect::PORTAMENTO_DOWN: portamento_tick(c, +1); break;
    case effect::PORTAMENTO_UP: portamento_tick(c, -1); break;
    case effect::TONE_PORTAMENTO: tone_portamento_tick(c); break;
    case effect::VIBRATO: vibrato_tick(c); break;
    case effect::ARPEGGIO: arpeggio_tick(c); break;
    case effect::RETRIGGER: retrigger_tick(c); break;
    case effect::SPECIAL: special_tick(c); break;
    default:  // A, B, C, O and T act at row start only; the other letters do nothing
      break;
  }
}

}  // namespace show::player
