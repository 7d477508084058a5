// The BIOS services the program uses: the timer (int 8) and keyboard (int 9) interrupt services
// with the data area at 0040h (time of day, shift flags, type-ahead buffer), video mode set and
// teletype output (int 10h), and the keyboard functions (int 16h).
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace machine {

class Machine;

class Bios {
 public:
  static constexpr uint16_t ROM_SEGMENT = 0xF000;
  static constexpr uint16_t DATA_SEGMENT = 0x0040;
  static constexpr uint16_t SHIFT_FLAGS = 0x17;
  static constexpr uint16_t BUFFER_HEAD = 0x1A;
  static constexpr uint16_t BUFFER_TAIL = 0x1C;
  static constexpr uint16_t BUFFER_START = 0x1E;
  static constexpr uint16_t BUFFER_END = 0x3E;
  static constexpr uint16_t TIME_OF_DAY = 0x6C;
  static constexpr uint16_t CURSOR_POSITION = 0x50;
  static constexpr uint16_t VIDEO_MODE = 0x49;
  static constexpr uint16_t MEMORY_KB = 0x13;  // conventional memory, as int 12h reports it

  enum ShiftFlag : uint8_t { RIGHT_SHIFT = 0x01, LEFT_SHIFT = 0x02, CTRL = 0x04, ALT = 0x08 };

  explicit Bios(Machine& machine);

  // Teletype output on the text screen (what DOS uses for the console).
  void teletype(uint8_t character);
  uint8_t shift_flags();
  bool key_waiting();

 private:
  void keyboard_service();
  void timer_service();
  void video_service(Registers& r);
  void keyboard_functions(Registers& r);
  void store_key(uint16_t key);
  uint8_t data8(uint16_t offset);
  void set_data8(uint16_t offset, uint8_t value);
  uint16_t data16(uint16_t offset);
  void set_data16(uint16_t offset, uint16_t value);
  void end_of_interrupt();

  Machine& machine_;
  bool extended_prefix_ = false;
};

}  // namespace machine
