/*
 * Runs the BIOS interrupt services as C++ routines hung on interrupt vectors, with most of their
 * state kept in the machine's own memory at segment 0040h. Keys travel from the keyboard interrupt
 * through a ring buffer there to int 16h, which takes them out again. Int 10h and the teletype
 * share the cursor position in the same way. The hardware interrupt routines must acknowledge the
 * interrupt controller, or it holds back further interrupts.
 */
#include "machine/bios.h"

#include "machine/machine.h"
#include "machine/pic.h"
#include "machine/scan_codes.h"
#include "machine/vga.h"

namespace machine {

Bios::Bios(Machine& machine) : machine_(machine) {
  Pc& pc = machine_.pc;
  pc.set_vector(0x08, pc.install_routine(ROM_SEGMENT, [this](Registers&) { timer_service(); }));
  pc.set_vector(0x09, pc.install_routine(ROM_SEGMENT, [this](Registers&) { keyboard_service(); }));
  pc.set_vector(0x10, pc.install_routine(ROM_SEGMENT, [this](Registers& r) { video_service(r); }));
  pc.set_vector(0x16, pc.install_routine(ROM_SEGMENT, [this](Registers& r) { keyboard_functions(r); }));
  // Unexpected hardware interrupts are acknowledged and otherwise ignored, as the BIOS does.
  FarPtr master_default = pc.install_routine(ROM_SEGMENT, [this](Registers&) { machine_.ports.write(0x20, 0x20); });
  // The second controller's interrupts reach the processor through the first, so both need the
  // acknowledgement.
  FarPtr slave_default = pc.install_routine(ROM_SEGMENT, [this](Registers&) {
    machine_.ports.write(0xA0, 0x20);
    machine_.ports.write(0x20, 0x20);
  });
  for (uint8_t line = 2; line < 8; ++line) pc.set_vector(uint8_t(0x08 + line), master_default);
  for (uint8_t line = 0; line < 8; ++line) pc.set_vector(uint8_t(0x70 + line), slave_default);
  set_data16(BUFFER_HEAD, BUFFER_START);
  set_data16(BUFFER_TAIL, BUFFER_START);
  set_data8(VIDEO_MODE, 0x03);
  // A segment number counts 16-byte paragraphs, 64 to the kilobyte: a top segment of A000h gives
  // 640.
  set_data16(MEMORY_KB, uint16_t(machine_.config.memory_top_segment / 64));
}

uint8_t Bios::data8(uint16_t offset) { return *machine_.ram_at(DATA_SEGMENT * 16u + offset); }
void Bios::set_data8(uint16_t offset, uint8_t value) { *machine_.ram_at(DATA_SEGMENT * 16u + offset) = value; }
uint16_t Bios::data16(uint16_t offset) { return uint16_t(data8(offset) | (data8(uint16_t(offset + 1)) << 8)); }

void Bios::set_data16(uint16_t offset, uint16_t value) {
  set_data8(offset, uint8_t(value));
  set_data8(uint16_t(offset + 1), uint8_t(value >> 8));
}

void Bios::end_of_interrupt() { machine_.ports.write(0x20, 0x20); }

uint8_t Bios::shift_flags() { return data8(SHIFT_FLAGS); }
bool Bios::key_waiting() { return data16(BUFFER_HEAD) != data16(BUFFER_TAIL); }

// The tick count is 32 bits in two words, low word first. They are joined before adding one so
// that the carry crosses over: 0000FFFFh becomes 00010000h.
void Bios::timer_service() {
  uint32_t ticks = data16(TIME_OF_DAY) | (uint32_t(data16(TIME_OF_DAY + 2)) << 16);
  ++ticks;
  set_data16(TIME_OF_DAY, uint16_t(ticks));
  set_data16(TIME_OF_DAY + 2, uint16_t(ticks >> 16));
  end_of_interrupt();
}

// The tail is the next free slot, and one slot stays empty so that a full buffer differs from an
// empty one: the 32 bytes from 1Eh up to 3Eh hold at most 15 keys. After a key at 3Ch the tail
// wraps to 1Eh.
void Bios::store_key(uint16_t key) {
  uint16_t tail = data16(BUFFER_TAIL);
  uint16_t next = uint16_t(tail + 2 == BUFFER_END ? BUFFER_START : tail + 2);
  if (next == data16(BUFFER_HEAD)) return;  // buffer full: the key is lost (a real BIOS beeps)
  set_data16(tail, key);
  set_data16(BUFFER_TAIL, next);
}

void Bios::keyboard_service() {
  uint8_t code = machine_.pc.in8(0x60);
  if (code == scan_code::EXTENDED_PREFIX) {
    // The prefix comes as a byte of its own, so it is remembered until the next interrupt brings
    // the code it belongs to.
    extended_prefix_ = true;
    end_of_interrupt();
    return;
  }
  bool extended = extended_prefix_;
  extended_prefix_ = false;
  bool released = code & scan_code::BREAK_BIT;
  uint8_t make = code & uint8_t(~scan_code::BREAK_BIT);
  uint8_t flags = data8(SHIFT_FLAGS);
  auto set_flag = [&](uint8_t bit) { flags = released ? uint8_t(flags & ~bit) : uint8_t(flags | bit); };
  switch (make) {
    case scan_code::LEFT_SHIFT:
      if (!extended) set_flag(LEFT_SHIFT);  // E0 2A is a keyboard's fake shift, not a key
      break;
    case scan_code::RIGHT_SHIFT:
      if (!extended) set_flag(RIGHT_SHIFT);
      break;
    case scan_code::CTRL: set_flag(CTRL); break;
    case scan_code::ALT: set_flag(ALT); break;
    default:
      if (released) break;
      if (extended &&
          (make == scan_code::UP || make == scan_code::DOWN || make == scan_code::LEFT || make == scan_code::RIGHT))
        store_key(uint16_t(make << 8));
      else if (make == scan_code::ENTER)
        store_key(uint16_t(scan_code::ENTER << 8 | '\r'));
      else if (make < sizeof(scan_code::ASCII)) {
        char ascii = scan_code::ASCII[make];
        if ((flags & (LEFT_SHIFT | RIGHT_SHIFT)) && ascii >= 'a' && ascii <= 'z') ascii = char(ascii - 32);
        // Scan code in the high byte, character in the low: int 16h hands this word over in AX as
        // it is.
        store_key(uint16_t((make << 8) | uint8_t(ascii)));
      } else {
        store_key(uint16_t(make << 8));
      }
  }
  set_data8(SHIFT_FLAGS, flags);
  end_of_interrupt();
}

void Bios::keyboard_functions(Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      // Waits with interrupts enabled, as the BIOS does, until the keyboard service stores a key.
      machine_.interrupt_flag = true;
      while (!key_waiting()) machine_.halt();
      {
        uint16_t head = data16(BUFFER_HEAD);
        r.ax = data16(head);
        set_data16(BUFFER_HEAD, uint16_t(head + 2 == BUFFER_END ? BUFFER_START : head + 2));
      }
      break;
    case 0x01:
    case 0x11:
      machine_.run_for(PORT_ACCESS_COST);  // the call itself takes time and lets interrupts in
      // A set zero flag means no key, and AX is then left alone. A waiting key is copied but stays
      // in the buffer, since the head does not move.
      r.zero = !key_waiting();
      if (!r.zero) r.ax = data16(data16(BUFFER_HEAD));
      break;
    case 0x02: r.set_al(data8(SHIFT_FLAGS)); break;
    default: break;
  }
}

void Bios::video_service(Registers& r) {
  switch (r.ah()) {
    case 0x00: {
      // Bit 7 of AL is a flag beside the mode number: 93h selects mode 13h and passes false as the
      // second argument.
      uint8_t mode = r.al() & 0x7F;
      machine_.vga->set_mode(mode, !(r.al() & 0x80));
      set_data8(VIDEO_MODE, mode);
      set_data16(CURSOR_POSITION, 0);
      machine_.run_for(2 * MILLISECOND);  // a mode set reprograms the card and clears its memory
      break;
    }
    case 0x02:
      set_data16(CURSOR_POSITION, uint16_t((r.dx >> 8) << 8 | (r.dx & 0xFF)));
      machine_.vga->set_cursor(r.dx >> 8, r.dx & 0xFF);
      break;
    case 0x0E: teletype(r.al()); break;
    case 0x0F: r.ax = uint16_t((80 << 8) | data8(VIDEO_MODE)); break;
    default: break;
  }
}

void Bios::teletype(uint8_t character) {
  if (machine_.vga->mode() != Vga::Mode::Text) return;  // graphics modes: the program prints nothing there
  uint16_t position = data16(CURSOR_POSITION);
  int column = position & 0xFF, row = position >> 8;
  constexpr uint32_t TEXT = 0xB8000;
  switch (character) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case 8:
      if (column > 0) --column;
      break;
    case 7: break;
    default:
      // A cell is two bytes, character then attribute; the attribute is left as it was, so the
      // cell keeps its colours. Row 1, column 2 lies 160 + 4 = 164 bytes in.
      machine_.write(TEXT + uint32_t(row * 160 + column * 2), character);
      if (++column == 80) column = 0, ++row;
  }
  if (row == 25) {  // scroll up one line, blank the last with the attribute of the cell there
    uint8_t attribute = machine_.read(TEXT + 24 * 160 + 1);
    // The areas overlap, so the copy must run from low to high addresses: each byte is read before
    // the loop overwrites it.
    for (uint32_t i = 0; i < 24 * 160; ++i) machine_.write(TEXT + i, machine_.read(TEXT + 160 + i));
    for (uint32_t i = 0; i < 80; ++i) {
      machine_.write(TEXT + 24 * 160 + i * 2, ' ');
      machine_.write(TEXT + 24 * 160 + i * 2 + 1, attribute ? attribute : 0x07);
    }
    row = 24;
  }
  set_data16(CURSOR_POSITION, uint16_t((row << 8) | column));
  machine_.vga->set_cursor(row, column);
}

}  // namespace machine
