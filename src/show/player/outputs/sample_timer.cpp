#include "show/player/outputs/sample_timer.h"

#include "show/pc_ports.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"

namespace show::player {

using machine::pc;

namespace {

constexpr SharedService& shared = player_state.shared;

// The timer chip.
constexpr uint8_t COUNTER0_RATE_GENERATOR = 0x34;  // low then high byte, mode 2
constexpr uint8_t COUNTER0_ONE_SHOT = 0x30;        // low then high byte, mode 0
constexpr uint8_t COUNTER0_LATCH = 0x00;
constexpr uint8_t COUNTER2_ONE_SHOT_WORD = 0xB0;  // low then high byte, mode 0
constexpr uint8_t COUNTER2_ONE_SHOT_BYTE = 0x90;  // low byte only, mode 0

// System control port B: counter 2's gate and the speaker data enable.
constexpr uint16_t SYSTEM_CONTROL = 0x61;
constexpr uint8_t SPEAKER_BITS = 0x03;

constexpr uint16_t LPT_DATA = 0x378;
constexpr uint16_t OPL_INDEX = 0x388;
constexpr uint16_t OPL_DATA = 0x389;
constexpr uint16_t DELAY_PORT = 0x300;
constexpr int OPL_INDEX_DELAY_READS = 6;
constexpr int OPL_DATA_DELAY_READS = 25;
constexpr int OPL_SAMPLE_DELAY_READS = 2;
// The total level of channel 1's carrier: the converter.
constexpr uint8_t OPL_DAC_REGISTER = 0x44;

constexpr uint32_t SAMPLE_TIMER_DIVIDEND = 1193317;
constexpr uint32_t SPEAKER_PULSE_SCALE = 4670;
constexpr uint16_t RING_MASK = RING_BYTES - 1;

// The FM chip's set-up waits, in timer input clocks: each lets a keyed channel's phase run to
// near the top of its sine before the frequency is zeroed and the phase stands still.
constexpr uint16_t FIRST_WAIT_CLOCKS = 17751;
constexpr uint16_t SECOND_WAIT_CLOCKS = 34130;

void delay_reads(int count) {
  for (int i = 0; i < count; ++i) pc().in8(DELAY_PORT);
}

void opl_write(uint8_t index, uint8_t value) {
  pc().out8(OPL_INDEX, index);
  delay_reads(OPL_INDEX_DELAY_READS);
  pc().out8(OPL_DATA, value);
  delay_reads(OPL_DATA_DELAY_READS);
}

void opl_write_range(uint8_t first, uint8_t last, uint8_t value) {
  for (unsigned index = first; index <= last; ++index) opl_write(uint8_t(index), value);
}

void write_counter0(uint8_t control, uint16_t count) {
  pc().out8(pc_ports::PIT_CONTROL, control);
  pc().out8(pc_ports::PIT_COUNTER_0, uint8_t(count));
  pc().out8(pc_ports::PIT_COUNTER_0, uint8_t(count >> 8));
}

// Counts `clocks` timer input clocks on counter 0, which counts down from 65,536 in mode 0,
// with interrupts disabled so the set-up is not stretched by a service.
void wait_timer_clocks(uint16_t clocks) {
  bool enabled = pc().interrupts_enabled();
  pc().cli();
  write_counter0(COUNTER0_ONE_SHOT, 0);
  for (;;) {
    pc().out8(pc_ports::PIT_CONTROL, COUNTER0_LATCH);
    uint8_t low = pc().in8(pc_ports::PIT_COUNTER_0);
    uint8_t high = pc().in8(pc_ports::PIT_COUNTER_0);
    uint16_t elapsed = uint16_t(0 - uint16_t(low | (high << 8)));
    if (elapsed >= clocks) break;
  }
  if (enabled) pc().sti();
}

// The next byte of the ring, as the services play it.
uint8_t next_ring_byte() {
  uint8_t byte = mix_buffers.output_ring ? mix_buffers.output_ring[soft_play_position] : SILENCE_BYTE;
  soft_play_position = uint16_t((soft_play_position + 1) & RING_MASK);
  return byte;
}

// The end of every per-sample service: end of interrupt, then the shared service when its time
// has come.
void end_sample_service() {
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
  if (shared.divisor == 0) return;
  shared.clocks += sample_divisor;
  if (shared.running || shared.clocks < shared.divisor) return;
  shared.clocks -= shared.divisor;
  shared.running = true;
  machine::Registers registers;
  pc().sti();
  pc().call_far(shared.service, registers);
  pc().cli();
  shared.running = false;
}

}  // namespace

void build_speaker_map() {
  device_byte_map[0] = 1;
  for (uint32_t j = 1; j < 256; ++j) device_byte_map[j] = uint8_t((j - 1) * SPEAKER_PULSE_SCALE / mix_rate + 1);
}

void opl_dac_setup() {
  opl_write(0x01, 0x00);
  opl_write(0x08, 0x00);
  opl_write_range(0xB0, 0xB8, 0x01);  // every channel keyed off
  opl_write_range(0xC0, 0xC8, 0x00);
  opl_write_range(0x20, 0x35, 0x20);  // sustained envelopes, multiplier 1/2
  opl_write_range(0x40, 0x55, 0x3F);  // quietest
  opl_write_range(0x60, 0x75, 0xF0);  // fastest attack, no decay
  opl_write_range(0x80, 0x95, 0xFF);
  opl_write_range(0xA0, 0xA8, 0xC5);
  opl_write(0xB0, 0x34);  // channel 0 keyed on: block 5, frequency number 0C5h
  wait_timer_clocks(FIRST_WAIT_CLOCKS);
  opl_write(0xA0, 0x00);
  opl_write(0xB0, 0x3C);  // frequency number 0: the phase stands still
  opl_write(0xB1, 0x34);  // channel 1 keyed on
  wait_timer_clocks(SECOND_WAIT_CLOCKS);
  opl_write(0xA1, 0x00);
  opl_write(0xB1, 0x3C);
  write_counter0(pc_ports::COUNTER_0_SQUARE_WAVE, 0);  // the power-on 18.2 Hz
}

void speaker_setup() {
  pc().out8(SYSTEM_CONTROL, uint8_t(pc().in8(SYSTEM_CONTROL) | SPEAKER_BITS));
  pc().out8(pc_ports::PIT_CONTROL, COUNTER2_ONE_SHOT_WORD);
  pc().out8(pc_ports::PIT_COUNTER_2, 0x01);
  pc().out8(pc_ports::PIT_COUNTER_2, 0x00);
  pc().out8(pc_ports::PIT_CONTROL, COUNTER2_ONE_SHOT_BYTE);
  pc().out8(pc_ports::PIT_COUNTER_2, 0x01);
}

void start_sample_timer() {
  sample_divisor = uint16_t(SAMPLE_TIMER_DIVIDEND / mix_rate);
  write_counter0(COUNTER0_RATE_GENERATOR, sample_divisor);
}

void share_sample_timer(machine::FarPtr service, uint16_t divisor) {
  shared = SharedService{service, divisor, 0, false};
}

void stop_sample_timer() {
  shared = SharedService{};
  write_counter0(pc_ports::COUNTER_0_SQUARE_WAVE, 0);
  pc().out8(SYSTEM_CONTROL, uint8_t(pc().in8(SYSTEM_CONTROL) & ~SPEAKER_BITS));
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
}

void lpt_dac_isr(machine::Registers&) {
  pc().out8(LPT_DATA, next_ring_byte());
  end_sample_service();
}

void speaker_isr(machine::Registers&) {
  // Each count restarts the one-shot: the speaker stays low for that many clocks.
  pc().out8(pc_ports::PIT_COUNTER_2, next_ring_byte());
  end_sample_service();
}

void opl_dac_isr(machine::Registers&) {
  uint8_t byte = next_ring_byte();
  pc().out8(OPL_INDEX, OPL_DAC_REGISTER);
  delay_reads(OPL_SAMPLE_DELAY_READS);
  pc().out8(OPL_DATA, byte);
  end_sample_service();
}

}  // namespace show::player

namespace show::player {

namespace {

constexpr uint8_t SAMPLE_TIMER_IRQ = 0;
constexpr uint8_t FM_WIDE_GAIN = 0x60;
constexpr uint16_t FM_NARROW_HEADROOM = 0x60;

// What the three have in common: the mixing rate and buffers, and a per-sample service on the
// timer's line.
void serve_timer_line(uint8_t rate_index, InterruptService service) {
  device.output_ready = prepare_mixing(rate_index);
  device.service = service;
  device.irq = SAMPLE_TIMER_IRQ;
}

bool lpt_dac_init(uint8_t rate_index) {
  serve_timer_line(rate_index, lpt_dac_isr);
  return true;
}

// The speaker and the FM chip take levels of their own: always 16-bit sums, then the byte map.
bool speaker_init(uint8_t rate_index) {
  player_flags |= flag::WIDE_MIX;
  serve_timer_line(rate_index, speaker_isr);
  build_speaker_map();
  return true;
}

bool opl_init(uint8_t rate_index) {
  player_flags |= flag::WIDE_MIX;
  serve_timer_line(rate_index, opl_dac_isr);
  opl_dac_setup();
  wide_gain = FM_WIDE_GAIN;
  narrow_headroom = FM_NARROW_HEADROOM;
  build_volume_tables();
  return true;
}

void speaker_start() {
  speaker_setup();
  start_sample_timer();
}

uint16_t timer_play_position() { return uint16_t(soft_play_position & (RING_BYTES - 2)); }

// A frame per timer period.
machine::Time timer_duration(uint64_t frames) {
  return machine::ticks_to_time(int64_t(frames) * sample_divisor, machine::PIT_CLOCK_HZ);
}

}  // namespace

const OutputOps LPT_DAC_OUTPUT{lpt_dac_init,        start_sample_timer, stop_sample_timer,
                               timer_play_position, timer_duration,     /*holds_timer=*/true};
const OutputOps SPEAKER_OUTPUT{speaker_init,   speaker_start,        stop_sample_timer,  timer_play_position,
                               timer_duration, /*holds_timer=*/true, /*maps_bytes=*/true};
const OutputOps OPL_OUTPUT{opl_init,       start_sample_timer,   stop_sample_timer,  timer_play_position,
                           timer_duration, /*holds_timer=*/true, /*maps_bytes=*/true};

}  // namespace show::player
