// The GF1's register numbers, as written to its register select port (base+103h): the voice
// registers 00h-0Fh of the selected voice and the card's global ones from 41h. Adding READ to a
// voice register reads it back. Named once for the card's model and the programs that drive it.
#pragma once

#include <cstdint>

namespace machine::gf1_registers {

constexpr uint8_t WAVE_CONTROL = 0x00;
constexpr uint8_t FREQUENCY = 0x01;
constexpr uint8_t START_HIGH = 0x02;  // the loop's start
constexpr uint8_t START_LOW = 0x03;
constexpr uint8_t END_HIGH = 0x04;
constexpr uint8_t END_LOW = 0x05;
constexpr uint8_t RAMP_RATE = 0x06;
constexpr uint8_t RAMP_START = 0x07;
constexpr uint8_t RAMP_END = 0x08;
constexpr uint8_t VOLUME = 0x09;
constexpr uint8_t POSITION_HIGH = 0x0A;
constexpr uint8_t POSITION_LOW = 0x0B;
constexpr uint8_t PAN = 0x0C;
constexpr uint8_t VOLUME_CONTROL = 0x0D;
constexpr uint8_t ACTIVE_VOICES = 0x0E;
constexpr uint8_t VOICE_IRQ_SOURCE = 0x0F;
constexpr uint8_t READ = 0x80;
constexpr uint8_t DMA_CONTROL = 0x41;
constexpr uint8_t DRAM_ADDRESS_LOW = 0x43;
constexpr uint8_t DRAM_ADDRESS_HIGH = 0x44;
constexpr uint8_t TIMER_CONTROL = 0x45;
constexpr uint8_t TIMER1_COUNT = 0x46;
constexpr uint8_t TIMER2_COUNT = 0x47;
constexpr uint8_t SAMPLING_CONTROL = 0x49;
constexpr uint8_t RESET = 0x4C;

}  // namespace machine::gf1_registers
