// The Sound Blaster and Sound Blaster Pro outputs. Both play `output_ring` by auto-initialised
// DMA on channel 1. The Sound Blaster is given one 4,096-byte block per DSP command and asks for
// the next one by interrupt; the Sound Blaster Pro plays in high-speed auto-initialised mode and
// needs no help once started.
#include "show/player/outputs/sound_blaster.h"

#include <algorithm>

#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/output.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"

namespace show::player {

using machine::pc;

namespace {

// Sound Blaster registers, relative to the base port.
constexpr uint16_t SBPRO_MIXER_INDEX = 0x04;
constexpr uint16_t SBPRO_MIXER_DATA = 0x05;
constexpr uint16_t DSP_RESET = 0x06;
constexpr uint16_t DSP_READ_DATA = 0x0A;
constexpr uint16_t DSP_WRITE = 0x0C;        // command or data on write; bit 7 = busy on read
constexpr uint16_t DSP_READ_STATUS = 0x0E;  // bit 7 = data to read; reading acknowledges the DSP
constexpr uint8_t DSP_STATUS_BIT = 0x80;

constexpr uint8_t SBPRO_OUTPUT_CONTROL = 0x0E;
constexpr uint8_t SBPRO_OUTPUT_STEREO = 0x22;  // stereo, output filter off
constexpr uint8_t SBPRO_OUTPUT_MONO = 0x20;    // mono, output filter off

constexpr uint8_t DSP_RESET_ANSWER = 0xAA;
constexpr int DSP_RESET_TRIES = 100;
// The reset line is held for 100 turns of an empty loop: comfortably more than the 3 us it
// needs on any processor of the time.
constexpr int RESET_PULSE_LOOPS = 100;
constexpr uint64_t EMPTY_LOOP_CYCLES = 7;

enum class DspCommand : uint8_t {
  SingleCycleOutput = 0x14,  // + length - 1, low byte then high byte
  TimeConstant = 0x40,       // + time constant
  HighSpeedAutoInit = 0x90,
  SpeakerOn = 0xD1,
};

// DMA controller registers of channel 1.
constexpr uint16_t DMA_CHANNEL1_ADDRESS = 0x02;
constexpr uint16_t DMA_CHANNEL1_COUNT = 0x03;
constexpr uint16_t DMA_SINGLE_MASK = 0x0A;
constexpr uint16_t DMA_MODE = 0x0B;
constexpr uint16_t DMA_CLEAR_FLIP_FLOP = 0x0C;
constexpr uint16_t DMA_CHANNEL1_PAGE = 0x83;
constexpr uint8_t DMA_MASK_CHANNEL1 = 0x05;
constexpr uint8_t DMA_UNMASK_CHANNEL1 = 0x01;
constexpr uint8_t DMA_MODE_AUTO_INIT_READ_CHANNEL1 = 0x59;  // single transfer, auto-init, memory to card
constexpr uint16_t RING_TRANSFER_COUNT = RING_BYTES - 1;
constexpr uint16_t RING_POSITION_MASK = 0x0FFE;

constexpr uint8_t LINES_PER_CONTROLLER = 8;

uint16_t dsp_port(uint16_t offset) { return uint16_t(device.base_port + offset); }

bool card_settings_possible() { return card_place_possible(device.base_port, device.irq); }

bool dsp_reset() {
  pc().out8(dsp_port(DSP_RESET), 1);
  pc().cpu_cycles(RESET_PULSE_LOOPS * EMPTY_LOOP_CYCLES);
  pc().out8(dsp_port(DSP_RESET), 0);
  for (int i = 0; i < DSP_RESET_TRIES; ++i) {
    if ((pc().in8(dsp_port(DSP_READ_STATUS)) & DSP_STATUS_BIT) && pc().in8(dsp_port(DSP_READ_DATA)) == DSP_RESET_ANSWER)
      return true;
  }
  return false;
}

// Waits as long as the DSP is busy: only ever called after the DSP answered its reset.
void dsp_write(uint8_t byte) {
  pc().in8_until(dsp_port(DSP_WRITE), DSP_STATUS_BIT, 0);
  pc().out8(dsp_port(DSP_WRITE), byte);
}

void dsp_write(DspCommand command) { dsp_write(uint8_t(command)); }

// One block of `bytes` bytes by single-cycle DMA.
void dsp_single_cycle(uint16_t bytes) {
  uint16_t length = uint16_t(bytes - 1);
  dsp_write(DspCommand::SingleCycleOutput);
  dsp_write(uint8_t(length));
  dsp_write(uint8_t(length >> 8));
}

void program_dma() {
  uint32_t ring = output_ring_address();
  pc().out8(DMA_SINGLE_MASK, DMA_MASK_CHANNEL1);
  pc().out8(DMA_MODE, DMA_MODE_AUTO_INIT_READ_CHANNEL1);
  pc().out8(DMA_CLEAR_FLIP_FLOP, 0xFF);
  pc().out8(DMA_CHANNEL1_ADDRESS, uint8_t(ring));
  pc().out8(DMA_CHANNEL1_ADDRESS, uint8_t(ring >> 8));
  pc().out8(DMA_CHANNEL1_PAGE, uint8_t(ring >> 16));
  pc().out8(DMA_CHANNEL1_COUNT, uint8_t(RING_TRANSFER_COUNT));
  pc().out8(DMA_CHANNEL1_COUNT, uint8_t(RING_TRANSFER_COUNT >> 8));
  pc().out8(DMA_SINGLE_MASK, DMA_UNMASK_CHANNEL1);
}

// The BIOS leaves the second controller's lines masked; a card on one of them needs its line
// opened there (the master's lines are all opened by PlayerStart).
void unmask_slave_line(uint8_t line) {
  if (line < LINES_PER_CONTROLLER) return;
  uint8_t mask = pc().in8(PIC_SLAVE_MASK);
  pc().out8(PIC_SLAVE_MASK, uint8_t(mask & ~(1 << (line - LINES_PER_CONTROLLER))));
}

}  // namespace

void sbpro_set_output_mode(bool stereo) {
  if (!card_settings_possible()) return;
  pc().out8(dsp_port(SBPRO_MIXER_INDEX), SBPRO_OUTPUT_CONTROL);
  pc().out8(dsp_port(SBPRO_MIXER_DATA), stereo ? SBPRO_OUTPUT_STEREO : SBPRO_OUTPUT_MONO);
}

bool sb_init(uint8_t rate_index) {
  if (!card_settings_possible()) return false;
  if (!dsp_reset()) return false;
  rate_index = std::min<uint8_t>(rate_index, MIX_RATE_COUNT - 1);
  dsp_write(DspCommand::SpeakerOn);
  dsp_write(DspCommand::TimeConstant);
  dsp_write(MIX_RATES[rate_index].time_constant);
  sb_microseconds_per_byte = uint16_t(256 - MIX_RATES[rate_index].time_constant);
  return true;
}

void sb_start() {
  unmask_slave_line(device.irq);
  if (device.device_code == DEVICE_SBPRO) {
    // A one-byte transfer first, before the DMA channel is set up: it puts the card's alternation
    // between the two stereo outputs in a known state before the ring starts.
    dsp_single_cycle(1);
    program_dma();
    dsp_single_cycle(RING_BYTES);
    dsp_write(DspCommand::HighSpeedAutoInit);
    return;
  }
  program_dma();
  dsp_single_cycle(RING_BYTES);
}

void sb_stop() {
  pc().out8(PIC_MASTER_COMMAND, NON_SPECIFIC_EOI);
  pc().out8(DMA_SINGLE_MASK, DMA_MASK_CHANNEL1);
  pc().out8(DMA_CLEAR_FLIP_FLOP, 0x00);
  pc().out8(DMA_SINGLE_MASK, DMA_UNMASK_CHANNEL1);
  dsp_reset();  // ends the transfer, and high-speed mode with it
}

uint16_t sb_play_position() {
  // Every access to channel 1's address and count comes in low/high pairs, so the flip-flop is
  // always at the low byte here.
  pc().cli();
  uint8_t low = pc().in8(DMA_CHANNEL1_COUNT);
  uint8_t high = pc().in8(DMA_CHANNEL1_COUNT);
  pc().sti();
  uint16_t count = uint16_t(low | (high << 8));
  return uint16_t(~count) & RING_POSITION_MASK;
}

void sb_block_isr(machine::Registers&) {
  if (device.device_code == DEVICE_SB) {
    pc().in8(dsp_port(DSP_READ_STATUS));
    // The DMA channel has wrapped to the ring's start by itself: the next block follows on.
    dsp_single_cycle(RING_BYTES);
  }
  acknowledge_irq(device.irq);
}

}  // namespace show::player

namespace show::player {

namespace {

constexpr int64_t DSP_CLOCK_HZ = 1'000'000;

bool sb_output_init(uint8_t rate_index) {
  bool buffers = prepare_mixing(rate_index);
  bool answered = sb_init(rate_index);
  device.output_ready = answered && buffers;
  device.service = sb_block_isr;
  return answered;
}

bool sbpro_output_init(uint8_t rate_index) {
  sbpro_set_output_mode(flag_set(flag::STEREO));
  return sb_output_init(rate_index);
}

// The card takes a byte (a sample of one side) per its time constant.
machine::Time sb_duration(uint64_t frames) {
  int64_t bytes = int64_t(frames) * (flag_set(flag::STEREO) ? 2 : 1);
  return machine::ticks_to_time(bytes, DSP_CLOCK_HZ, sb_microseconds_per_byte);
}

}  // namespace

const OutputOps SB_OUTPUT{sb_output_init, sb_start, sb_stop, sb_play_position, sb_duration};
const OutputOps SBPRO_OUTPUT{sbpro_output_init, sb_start, sb_stop, sb_play_position, sb_duration};

}  // namespace show::player
