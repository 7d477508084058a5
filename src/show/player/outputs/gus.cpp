/*
 * Plays a song on the card's own voices. Samples are first copied into card memory, which leaves
 * one record per instrument slot in `gus.samples`; after that the timer interrupt counts down to
 * each tick and calls play_tick, while gus_row_update turns the channels' pending requests into
 * voice changes. Card registers are reached indirectly: one write latches a voice number, another
 * a register index, and later accesses act on whatever was latched last. The two tables at the end
 * hand these functions to the rest of the player.
 */
#include "show/player/outputs/gus.h"

#include <algorithm>

#include "machine/gf1_registers.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

using machine::pc;

namespace {

// GF1 ports, from the card's base port.
namespace port {
constexpr uint16_t MIX_CONTROL = 0x000;
constexpr uint16_t IRQ_STATUS = 0x006;
constexpr uint16_t TIMER_COMMAND = 0x008;
constexpr uint16_t TIMER_DATA = 0x009;
constexpr uint16_t VOICE_SELECT = 0x102;
constexpr uint16_t REGISTER_SELECT = 0x103;
constexpr uint16_t DATA_WORD = 0x104;
constexpr uint16_t DATA_HIGH = 0x105;
constexpr uint16_t DRAM = 0x107;
}  // namespace port

// GF1 registers. Voice registers are read at their number + 80h.
namespace reg = machine::gf1_registers;

constexpr uint8_t VOICE_STOPPED = 0x03;  // stopped and stop: the voice (or ramp) halts
constexpr uint8_t RAMP_UP = 0x00;
constexpr uint8_t RAMP_DOWN = 0x40;
constexpr uint8_t RAMP_RATE_FASTEST = 0x3F;
constexpr uint8_t SIXTEEN_VOICES = 0xCF;
constexpr uint8_t RESET_HOLD = 0x00;
constexpr uint8_t RESET_RUN = 0x01;
constexpr uint8_t RESET_RUN_DAC_IRQ = 0x07;
constexpr uint8_t MIX_LINE_OUT = 0x01;          // line in off, line out on
constexpr uint8_t MIX_LINE_OUT_LATCHES = 0x09;  // and the interrupt and DMA latches enabled
constexpr uint8_t TIMER_COMMAND_CONTROL = 0x04;
constexpr uint8_t TIMER1_START = 0x01;
constexpr uint8_t TIMER1_IRQ = 0x04;
constexpr uint8_t TIMER_OFF = 0x00;

constexpr int VOICES = 32;
constexpr int ENABLED_VOICES = 16;
constexpr uint16_t DELAY_PORT = 0x300;
constexpr int DELAY_READS = 7;
constexpr uint16_t MIN_PERIOD = 5;  // periods up to this leave the frequency as it is
constexpr uint32_t GUS_FREQ_DIVIDEND = 376764;
constexpr uint32_t SAMPLE_TAIL_BYTES = 512;
constexpr uint8_t SIGNED_FLIP = 0x80;
constexpr uint8_t BYTE_PAST_IMAGE = 0x80;  // silence, once turned into a signed byte
constexpr uint16_t FADED_VOLUME = 0x55F0;
constexpr int FADE_WAIT_READS = 100;
constexpr uint32_t DRAM_ADDRESS_MASK = 0xFFFFF;
constexpr int DRAM_BANK_BITS = 16;

// Timer 1 counts 80-microsecond units (12,500 per second) in eight bits.
constexpr uint32_t TIMER1_UNITS_PER_SECOND = 12500;
constexpr uint32_t TIMER_COUNT_RANGE = 256;

const GusSample NO_SAMPLE{};  // an instrument number past the table: the voice ends at once

constexpr GusOutputState& gus = player_state.gus;

uint16_t base() { return device.base_port; }
void out_port(uint16_t offset, uint8_t value) { pc().out8(uint16_t(base() + offset), value); }
uint8_t in_port(uint16_t offset) { return pc().in8(uint16_t(base() + offset)); }

void select_voice(uint8_t voice) { out_port(port::VOICE_SELECT, voice); }
void select_register(uint8_t index) { out_port(port::REGISTER_SELECT, index); }
// Byte registers take their value at the high data port, word registers at the word port. The
// index stays selected afterwards, which lets gus_row_update poll one register without selecting
// it again.
void write_byte(uint8_t index, uint8_t value) {
  select_register(index);
  out_port(port::DATA_HIGH, value);
}
void write_word(uint8_t index, uint16_t value) {
  select_register(index);
  pc().out16(uint16_t(base() + port::DATA_WORD), value);
}
uint8_t read_byte(uint8_t index) {
  select_register(index);
  return in_port(port::DATA_HIGH);
}
uint16_t read_word(uint8_t index) {
  select_register(index);
  return pc().in16(uint16_t(base() + port::DATA_WORD));
}

// A 20-bit DRAM address as the two words of an address register pair.
uint16_t address_high(uint32_t address) { return uint16_t((address >> 7) & 0x1FFF); }
// The high word holds address bits 7 to 19 and the low word bits 0 to 6, moved to its top. Address
// 12345h becomes 0246h and 8A00h.
uint16_t address_low(uint32_t address) { return uint16_t((address & 0x7F) << 9); }

// The values read are discarded; the port reads only pass time, so that the card can settle
// between the steps of a reset.
void io_delay() {
  for (int i = 0; i < DELAY_READS; ++i) pc().in8(DELAY_PORT);
}

// Reading these registers drops the interrupt requests they report, so the reads matter and the
// values do not.
void clear_pending_interrupts() {
  read_byte(reg::DMA_CONTROL);
  read_byte(reg::SAMPLING_CONTROL);
  read_byte(reg::READ | reg::VOICE_IRQ_SOURCE);
}

void unmask_irq(uint8_t line) {
  uint8_t slave = pc().in8(PIC_SLAVE_MASK);
  uint8_t master = pc().in8(PIC_MASTER_MASK);
  uint16_t mask = uint16_t(master | (slave << 8)) & uint16_t(~(1u << line));
  pc().out8(PIC_MASTER_MASK, uint8_t(mask));
  pc().out8(PIC_SLAVE_MASK, uint8_t(mask >> 8));
}

// Taking timer 1's interrupt enable away and giving it back clears its pending flag and leaves it
// armed for the next expiry. The voice interrupt source is read whether or not the timer was the
// cause.
void gus_ack_timer() {
  if (in_port(port::IRQ_STATUS) & TIMER1_IRQ) {
    write_byte(reg::TIMER_CONTROL, TIMER_OFF);
    write_byte(reg::TIMER_CONTROL, TIMER1_IRQ);
  }
  read_byte(reg::READ | reg::VOICE_IRQ_SOURCE);
}

// The bytes copied after a sample come from the module image; past its end they are silence.
uint8_t image_byte(uint32_t offset) { return offset < song.module.bytes ? song.module.data[offset] : BYTE_PAST_IMAGE; }

}  // namespace

// Used both before playing and after stopping. The card is held in reset, released, and stripped
// of DMA, timer and sampling activity before its voices are touched.
void gus_reset() {
  write_byte(reg::RESET, RESET_HOLD);
  io_delay();
  write_byte(reg::RESET, RESET_RUN);
  io_delay();
  write_byte(reg::DMA_CONTROL, 0);
  write_byte(reg::TIMER_CONTROL, TIMER_OFF);
  write_byte(reg::SAMPLING_CONTROL, 0);
  write_byte(reg::ACTIVE_VOICES, SIXTEEN_VOICES);
  in_port(port::IRQ_STATUS);
  clear_pending_interrupts();
  // All 32 voices are halted, not just the 16 enabled ones, and both the wave and the volume ramp
  // of each.
  for (int voice = VOICES - 1; voice >= 0; --voice) {
    select_voice(uint8_t(voice));
    write_byte(reg::WAVE_CONTROL, VOICE_STOPPED);
    write_byte(reg::VOLUME_CONTROL, VOICE_STOPPED);
  }
  // Requests are cleared a second time, after the voices have halted, so that nothing stale is
  // pending when the next write enables the card's interrupts.
  clear_pending_interrupts();
  write_byte(reg::RESET, RESET_RUN_DAC_IRQ);
  for (uint8_t voice = 0; voice < ENABLED_VOICES; ++voice) {
    select_voice(voice);
    write_byte(reg::RAMP_RATE, RAMP_RATE_FASTEST);
    write_word(reg::VOLUME, GUS_SILENT_VOLUME);
  }
  out_port(port::MIX_CONTROL, MIX_LINE_OUT);
}

void gus_upload_samples() {
  // Slots beyond this song's instrument count must not keep addresses from an earlier song.
  for (GusSample& sample : gus.samples) sample = GusSample{};
  uint32_t address = 0;
  uint8_t count = std::min<uint8_t>(song.instrument_count, INSTRUMENT_SLOTS);
  for (uint8_t n = 0; n < count; ++n) {
    uint32_t header = 0;
    instrument_header_offset(n, header);
    const ModuleImage& image = song.module;
    uint32_t length = image.word(header + instrument_header::LENGTH);
    uint32_t loop_begin = image.word(header + instrument_header::LOOP_BEGIN);
    uint32_t loop_end = image.word(header + instrument_header::LOOP_END);
    GusSample& sample = gus.samples[n];
    uint32_t relative_end = length;
    sample.mode = MODE_ONCE;
    // Equal loop bounds mean no loop, and the voice then ends at the sample's length. With start
    // 10000h and a loop from 200 to 800, the record holds loop start 100C8h and end 10320h.
    if (loop_end != loop_begin) {
      sample.mode = MODE_LOOP;
      relative_end = loop_end;
    }
    if (length == 0) {
      // Nothing is uploaded: the record keeps start 0 and its loop addresses stay relative.
      sample.loop_start = loop_begin;
      sample.end = relative_end;
      continue;
    }
    sample.start = address;
    sample.loop_start = (address + loop_begin) & DRAM_ADDRESS_MASK;
    sample.end = (address + relative_end) & DRAM_ADDRESS_MASK;
    uint32_t from = ModuleImage::paragraph(image.word(header + instrument_header::SAMPLE_PARAPOINTER));
    // The extra bytes also separate the samples: one of 1,000 bytes at address 0 puts the next at
    // 1,512.
    uint32_t bytes = length + SAMPLE_TAIL_BYTES;
    write_byte(reg::DRAM_ADDRESS_HIGH, uint8_t(address >> DRAM_BANK_BITS));
    for (uint32_t i = 0; i < bytes; ++i) {
      uint32_t at = (address + i) & DRAM_ADDRESS_MASK;
      // The low address word is written for every byte, but the bank only when the address enters
      // a new 64 KB bank; byte 0 is excluded because its bank was written before the loop.
      if (i > 0 && (at & 0xFFFF) == 0) write_byte(reg::DRAM_ADDRESS_HIGH, uint8_t(at >> DRAM_BANK_BITS));
      write_word(reg::DRAM_ADDRESS_LOW, uint16_t(at));
      // Adding 80h modulo 256 turns an unsigned sample into a signed one: 80h becomes 0 and FFh
      // becomes 7Fh.
      out_port(port::DRAM, uint8_t(image_byte(from + i) + SIGNED_FLIP));
    }
    address = (address + bytes) & DRAM_ADDRESS_MASK;
  }
}

void gus_set_pan(uint8_t voice, uint8_t pan) {
  select_voice(voice);
  write_byte(reg::PAN, pan);
}

void gus_set_frequency(uint8_t voice, uint16_t period) {
  // The frequency register has 16 bits. Period 6 gives 62,794, which fits, while 5 would give
  // 75,352; the test also keeps zero out of the division. Period 428 gives 880.
  if (period <= MIN_PERIOD) return;
  select_voice(voice);
  write_word(reg::FREQUENCY, uint16_t(GUS_FREQ_DIVIDEND / period));
}

// Moves the volume by a hardware ramp instead of a jump. Any ramp in progress is halted first, so
// the volume read back is a fixed starting point.
void gus_ramp_volume(uint8_t voice, uint16_t target) {
  select_voice(voice);
  write_byte(reg::VOLUME_CONTROL, VOICE_STOPPED);
  uint16_t current = read_word(reg::READ | reg::VOLUME);
  uint8_t current_high = uint8_t(current >> 8);
  uint8_t target_high = uint8_t(target >> 8);
  // Ramp bounds hold only the high byte, so targets that differ in the low byte alone cause no
  // ramp: volumes 35 (E220h) and 36 (E290h) count as equal.
  if (current_high == target_high) return;
  bool up = current_high < target_high;
  // The lower bound always goes into the start register, and the direction bit tells which way to
  // travel. Going from EF40h down to 4E20h writes start 4Eh, end EFh and RAMP_DOWN.
  write_byte(reg::RAMP_START, up ? current_high : target_high);
  write_byte(reg::RAMP_END, up ? target_high : current_high);
  write_byte(reg::RAMP_RATE, RAMP_RATE_FASTEST);
  write_byte(reg::VOLUME_CONTROL, up ? RAMP_UP : RAMP_DOWN);
}

void gus_start_voice(uint8_t voice, uint8_t instrument) {
  const GusSample& sample = instrument < INSTRUMENT_SLOTS ? gus.samples[instrument] : NO_SAMPLE;
  uint32_t position = channels[voice].position;
  select_voice(voice);
  write_word(reg::POSITION_HIGH, address_high(sample.start + position));
  write_word(reg::POSITION_LOW, address_low(sample.start));
  write_word(reg::START_HIGH, address_high(sample.loop_start));
  write_word(reg::START_LOW, address_low(sample.loop_start));
  write_word(reg::END_HIGH, address_high(sample.end));
  write_word(reg::END_LOW, address_low(sample.end));
  write_byte(reg::WAVE_CONTROL, sample.mode);  // clearing the stop bits starts the voice
}

// The control value is read back so that the voice's other bits, such as its loop mode, survive
// the stop.
void gus_stop_voice(uint8_t voice) {
  select_voice(voice);
  uint8_t control = read_byte(reg::READ | reg::WAVE_CONTROL);
  write_byte(reg::WAVE_CONTROL, uint8_t(control | VOICE_STOPPED));
}

// Works in passes over all channels, so that the fades run side by side and the waiting is shared.
// STOP is cleared in the second pass, but START has to last until the third, which starts the
// voice again.
void gus_row_update() {
  uint8_t count = std::min<uint8_t>(song.channel_count, CHANNELS);
  constexpr uint8_t START_OR_STOP = voice_request::START | voice_request::STOP;
  // Fade every voice that is to restart or stop, then wait for the fades before stopping them,
  // so no voice is cut off at full volume.
  for (uint8_t c = 0; c < count; ++c)
    if (channels[c].voice_requests & START_OR_STOP) gus_ramp_volume(c, GUS_SILENT_VOLUME);
  for (uint8_t c = 0; c < count; ++c) {
    ChannelState& channel = channels[c];
    if (!(channel.voice_requests & START_OR_STOP)) continue;
    channel.voice_requests &= uint8_t(~voice_request::STOP);
    select_voice(c);
    select_register(reg::READ | reg::VOLUME);
    // The volume register is still selected, so each read returns the current ramp value. The
    // count bounds the wait if the fade never gets below the threshold.
    for (int i = 0; i < FADE_WAIT_READS; ++i)
      if (pc().in16(uint16_t(base() + port::DATA_WORD)) < FADED_VOLUME) break;
    gus_stop_voice(c);
  }
  for (uint8_t c = 0; c < count; ++c) {
    ChannelState& channel = channels[c];
    if (!(channel.voice_requests & voice_request::START)) continue;
    channel.voice_requests &= uint8_t(~voice_request::START);
    gus_set_frequency(c, channel.period);
    gus_start_voice(c, channel.instrument);
  }
  // Volumes come last because a restarted voice has just been faded to silence and would stay
  // there if its volume had been set before the fade.
  for (uint8_t c = 0; c < count; ++c) {
    ChannelState& channel = channels[c];
    if (!(channel.voice_requests & voice_request::VOLUME)) continue;
    channel.voice_requests &= uint8_t(~voice_request::VOLUME);
    uint8_t volume = (player_state.muted_channels >> c) & 1 ? 0 : std::min(channel.volume, MAX_VOLUME);
    gus_ramp_volume(c, GUS_VOLUME_TABLE[volume]);
  }
}

void gus_start_timer(uint16_t ticks_per_second) {
  pc().cli();
  // A tick lasts n + 1 units of 80 microseconds. Below 49 ticks per second that is more than
  // the timer's eight-bit count can hold: the tick is then split into equal interrupts.
  uint32_t units = TIMER1_UNITS_PER_SECOND / std::max<uint16_t>(ticks_per_second, 1) + 1;
  // Rounded up, so each part fits the eight-bit count. At 50 ticks per second, 251 units need one
  // interrupt; at 20, 626 units need three of 209 units each.
  gus.interrupts_per_tick = uint16_t((units + TIMER_COUNT_RANGE - 1) / TIMER_COUNT_RANGE);
  gus.interrupts_to_tick = gus.interrupts_per_tick;
  uint32_t n = (units + gus.interrupts_per_tick / 2) / gus.interrupts_per_tick - 1;
  out_port(port::MIX_CONTROL, MIX_LINE_OUT_LATCHES);
  // The timer counts up from this value until it overflows, so the register takes the complement:
  // n = 250 loads 5, and 251 units pass.
  write_byte(reg::TIMER1_COUNT, uint8_t(0xFF - (n & 0xFF)));
  write_byte(reg::TIMER_CONTROL, TIMER1_IRQ);
  out_port(port::TIMER_COMMAND, TIMER_COMMAND_CONTROL);
  out_port(port::TIMER_DATA, TIMER1_START);
  unmask_irq(device.irq);
  pc().sti();
}

// Interrupts are enabled again only if they were on at entry, so a caller that had disabled them
// keeps them disabled.
void gus_stop_timer() {
  bool enabled = pc().interrupts_enabled();
  pc().cli();
  write_byte(reg::TIMER_CONTROL, TIMER_OFF);
  if (enabled) pc().sti();
}

void gus_timer_isr(machine::Registers&) {
  if (--gus.interrupts_to_tick == 0) {
    // Reloaded before play_tick, so that a gus_start_timer call made during the tick keeps the
    // count it sets.
    gus.interrupts_to_tick = gus.interrupts_per_tick;
    play_tick();
  }
  // The card's request is cleared before the controllers are told the interrupt has ended.
  gus_ack_timer();
  acknowledge_irq(device.irq);
}

}  // namespace show::player

namespace show::player {

namespace {

bool gus_output_init(uint8_t) {
  // A card that cannot be there is not spoken to: its registers would be someone else's.
  if (!card_place_possible(device.base_port, device.irq)) {
    device.output_ready = false;
    return false;
  }
  gus_reset();
  device.service = gus_timer_isr;
  return true;
}

void gus_output_start() { gus_start_timer(song.ticks_per_second); }

void gus_output_stop() {
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
  gus_stop_timer();
  gus_reset();
}

machine::Time nothing_mixed(uint64_t) { return 0; }

// Panning covers every channel, not just those the song uses, and takes each side from the
// channel's `pan_left`.
void gus_samples_loaded() {
  gus_upload_samples();
  for (uint8_t c = 0; c < CHANNELS; ++c) gus_set_pan(c, channels[c].pan_left ? GUS_PAN_LEFT : GUS_PAN_RIGHT);
}

void gus_set_volume(uint8_t voice, uint8_t volume) {
  // The table ends at volume 64, so larger values are cut to that.
  gus_ramp_volume(voice, GUS_VOLUME_TABLE[std::min(volume, MAX_VOLUME)]);
}

const VoiceOps GUS_VOICES{gus_samples_loaded, gus_start_timer, gus_row_update, gus_set_frequency,
                          gus_set_volume,     gus_stop_voice,  gus_start_voice};

}  // namespace

const OutputOps GUS_OUTPUT{gus_output_init,           gus_output_start, gus_output_stop,
                           /*play_position=*/nullptr, nothing_mixed,    false,
                           /*maps_bytes=*/false,      &GUS_VOICES};

}  // namespace show::player
