/*
 * Keeps requests, lines in service and masks as bits per controller and derives from them what the
 * processor may take. An edge sets a request bit; has_deliverable asks whether one would get
 * through without changing anything, and acknowledge moves the winner into service and returns its
 * vector. Until an end of interrupt clears the service bit, that line and the lower-priority ones
 * on its chip stay blocked. The slave's request to the master is not stored but worked out afresh
 * at each query.
 */
#include "machine/pic.h"

namespace machine {

namespace {
constexpr int CASCADE_LINE = 2;
}

Pic::Pic(PortBus& bus) {
  chips_[0].vector_base = 0x08;
  chips_[1].vector_base = 0x70;
  // What the BIOS leaves: timer, keyboard and cascade open on the master; the slave closed.
  chips_[0].imr = 0xB8;
  chips_[1].imr = 0xFF;
  auto reader = [this](uint16_t port) -> uint8_t {
    Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
    if (port & 1) return chip.imr;
    return chip.read_isr ? chip.isr : chip.irr;
  };
  auto writer = [this](uint16_t port, uint8_t value) {
    Chip& chip = chips_[port >= 0xA0 ? 1 : 0];
    if (port & 1)
      write_data(chip, value);
    else
      write_command(chip, value);
  };
  master_ports_ = bus.claim(0x20, 0x21, reader, writer);
  slave_ports_ = bus.claim(0xA0, 0xA1, reader, writer);
}

void Pic::raise(int line) {
  if (line < 0 || line > 15) return;
  chips_[line >> 3].irr |= uint8_t(1 << (line & 7));
}

int Pic::best_request(const Chip& chip, uint8_t extra_requests) {
  uint8_t pending = uint8_t((chip.irr | extra_requests) & ~chip.imr);
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = uint8_t(1 << line);
    if (chip.isr & bit) return -1;  // this level or a higher one is in service
    if (pending & bit) return line;
  }
  return -1;
}

bool Pic::has_deliverable() const {
  const Chip& master = chips_[0];
  if (!(master.irr | chips_[1].irr)) return false;
  uint8_t cascade = best_request(chips_[1], 0) >= 0 ? uint8_t(1 << CASCADE_LINE) : 0;
  return best_request(master, cascade) >= 0;
}

int Pic::acknowledge() {
  Chip& master = chips_[0];
  Chip& slave = chips_[1];
  int slave_line = best_request(slave, 0);
  uint8_t cascade = slave_line >= 0 ? uint8_t(1 << CASCADE_LINE) : 0;
  int line = best_request(master, cascade);
  if (line < 0) return -1;
  master.irr &= uint8_t(~(1 << line));
  master.isr |= uint8_t(1 << line);
  if (line == CASCADE_LINE && slave_line >= 0) {
    slave.irr &= uint8_t(~(1 << slave_line));
    slave.isr |= uint8_t(1 << slave_line);
    return slave.vector_base + slave_line;
  }
  return master.vector_base + line;
}

void Pic::end_of_interrupt(Chip& chip) {
  for (int line = 0; line < 8; ++line) {
    if (chip.isr & (1 << line)) {
      chip.isr &= uint8_t(~(1 << line));
      return;
    }
  }
}

void Pic::write_command(Chip& chip, uint8_t value) {
  if (value & 0x10) {  // ICW1: start of initialisation
    chip.imr = 0;
    chip.isr = 0;
    chip.irr = 0;
    chip.init_step = 1;
    chip.expect_icw4 = value & 0x01;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3: choose what port 20h/A0h reads
    // Bit 1 tells whether bit 0 counts; without it the earlier choice stands.
    if (value & 0x02) chip.read_isr = value & 0x01;
    return;
  }
  // OCW2
  if ((value & 0xE0) == 0x20) {
    end_of_interrupt(chip);
  } else if ((value & 0xE0) == 0x60) {
    chip.isr &= uint8_t(~(1 << (value & 7)));
  }
}

void Pic::write_data(Chip& chip, uint8_t value) {
  switch (chip.init_step) {
    case 1:
      chip.vector_base = value & 0xF8;
      chip.init_step = 2;
      return;
    // The ICW3 byte is taken only to keep the sequence in step, since the cascade wiring is fixed.
    case 2: chip.init_step = chip.expect_icw4 ? 3 : 0; return;
    case 3: chip.init_step = 0; return;
    default: chip.imr = value;
  }
}

}  // namespace machine
