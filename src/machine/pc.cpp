/*
 * Gives the DOS program its view of the machine by passing each operation on to the Machine behind
 * it. Port accesses, block transfers and processor work let virtual time pass through run_for(),
 * which is where due events run and interrupts are delivered. Far pointers become linear
 * addresses, and block copies take a direct path when the whole range lies in conventional memory.
 * One global pointer, set by bind_pc(), says which machine pc() refers to.
 */
#include "machine/pc.h"

#include <cstring>
#include <stdexcept>

#include "machine/machine.h"
#include "machine/vga.h"

namespace machine {

namespace {
Pc* bound_pc = nullptr;

// The offset is added after the segment is resolved, so a run crosses a 64 KB boundary without
// wrapping: 1000:FFFF plus 1 is 20000h. The mask keeps bit 20, so FFFF:0010 reaches 100000h, not
// address 0.
uint32_t linear(FarPtr at, size_t offset = 0) { return (at.linear() + uint32_t(offset)) & 0x1FFFFF; }
}  // namespace

Pc& pc() {
  if (!bound_pc) throw std::logic_error("no machine is bound");
  return *bound_pc;
}

// Only the pointer is kept: the Pc must outlive its binding, and binding null makes pc() throw
// again.
void bind_pc(Pc* pc) { bound_pc = pc; }

uint8_t Pc::in8(uint16_t port) {
  // Time passes before the access, so events and interrupts due by then have run when the device
  // answers.
  machine_.run_for(PORT_ACCESS_COST);
  return machine_.ports.read(port);
}

void Pc::out8(uint16_t port, uint8_t value) {
  machine_.run_for(PORT_ACCESS_COST);
  machine_.ports.write(port, value);
}

uint8_t Pc::in8_until(uint16_t port, uint8_t mask, uint8_t wanted) {
  for (;;) {
    uint8_t byte = in8(port);
    // `wanted` may have no bits outside `mask`, or the comparison can never succeed.
    if ((byte & mask) == wanted) return byte;
    machine_.skip_repeated_reads(port, mask);
  }
}

uint16_t Pc::in16(uint16_t port) {
  // Two separate accesses, low byte first, each with its own cost; an interrupt may be serviced
  // between them.
  uint8_t low = in8(port);
  return uint16_t(low | (in8(uint16_t(port + 1)) << 8));
}

void Pc::out16(uint16_t port, uint16_t value) {
  out8(port, uint8_t(value));
  out8(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t Pc::read8(FarPtr at) { return machine_.read(linear(at)); }
void Pc::write8(FarPtr at, uint8_t value) { machine_.write(linear(at), value); }
uint16_t Pc::read16(FarPtr at) { return uint16_t(read8(at) | (machine_.read(linear(at, 1)) << 8)); }

void Pc::write16(FarPtr at, uint16_t value) {
  machine_.write(linear(at), uint8_t(value));
  machine_.write(linear(at, 1), uint8_t(value >> 8));
}

uint32_t Pc::read32(FarPtr at) {
  uint32_t value = 0;
  // Going from the highest byte down leaves byte 0 lowest: 12h 34h 56h 78h reads as 78563412h.
  for (int i = 3; i >= 0; --i) value = (value << 8) | machine_.read(linear(at, size_t(i)));
  return value;
}

void Pc::write32(FarPtr at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) machine_.write(linear(at, i), uint8_t(value >> (8 * i)));
}

namespace {
// Time a block transfer to or from PC memory costs: display memory is slower than RAM.
void charge_transfer(Machine& machine, uint32_t address, size_t bytes) {
  // The start address alone sets the rate for the whole block.
  if (machine.is_video(address))
    machine.run_for(Time(bytes) * VIDEO_BYTE_COST);
  else
    machine.pc.cpu_cycles(bytes * RAM_BYTE_CYCLES);
}
}  // namespace

void Pc::copy_in(FarPtr to, const void* from, size_t bytes) {
  if (bytes == 0) return;  // nothing to copy, and `from` may be null then
  const uint8_t* source = static_cast<const uint8_t*>(from);
  uint32_t start = linear(to);
  // Tested first because with conventional memory up to B800h, a block at A0000h is plain RAM and
  // must not go to the VGA.
  if (start + bytes <= machine_.ram_top()) {
    std::memcpy(machine_.ram_at(start), source, bytes);
  } else if (start >= 0xA0000 && start + bytes <= 0xB0000) {
    machine_.vga->write_block(start, source, bytes);  // a picture to the screen, the common case
  } else {
    for (size_t i = 0; i < bytes; ++i) machine_.write(linear(to, i), source[i]);
  }
  // Charged after the copy, so an interrupt service that runs during the charge sees the complete
  // block.
  charge_transfer(machine_, start, bytes);
}

void Pc::copy_out(void* to, FarPtr from, size_t bytes) {
  if (bytes == 0) return;  // nothing to copy, and `to` may be null then
  uint8_t* target = static_cast<uint8_t*>(to);
  uint32_t start = linear(from);
  if (start + bytes <= machine_.ram_top()) {
    std::memcpy(target, machine_.ram_at(start), bytes);
  } else {
    // Ranges not wholly in conventional memory are read byte by byte, so that video addresses are
    // answered by the VGA.
    for (size_t i = 0; i < bytes; ++i) target[i] = machine_.read(linear(from, i));
  }
  charge_transfer(machine_, start, bytes);
}

void Pc::fill(FarPtr to, uint8_t value, size_t bytes) {
  // Every byte goes through Machine::write(), so RAM and video memory need no separate cases.
  for (size_t i = 0; i < bytes; ++i) machine_.write(linear(to, i), value);
  charge_transfer(machine_, linear(to), bytes);
}

uint8_t* Pc::ram(FarPtr at, size_t bytes) {
  uint32_t start = at.linear();
  // A range ending exactly at the top is allowed. The caller gets a raw pointer into the machine's
  // RAM, so accesses through it are not checked again.
  if (start + bytes > machine_.ram_top()) throw std::out_of_range("direct access outside conventional memory");
  return machine_.ram_at(start);
}

void Pc::cli() { machine_.interrupt_flag = false; }

void Pc::sti() {
  machine_.interrupt_flag = true;
  // Interrupts held back while the flag was clear are delivered here, not at the next checkpoint.
  machine_.deliver_interrupts();
}

bool Pc::interrupts_enabled() const { return machine_.interrupt_flag; }
FarPtr Pc::get_vector(uint8_t number) { return machine_.get_vector(number); }
void Pc::set_vector(uint8_t number, FarPtr target) { machine_.set_vector(number, target); }

FarPtr Pc::install_routine(uint16_t code_segment, Routine routine) {
  return machine_.install_routine(code_segment, std::move(routine));
}

void Pc::interrupt(uint8_t number, Registers& registers) {
  machine_.call(machine_.get_vector(number), registers, true);
  // Interrupts that became deliverable during the service are taken before the program goes on;
  // call_far() has no such step.
  machine_.deliver_interrupts();
}

void Pc::call_far(FarPtr target, Registers& registers) { machine_.call(target, registers, false); }

void Pc::cpu_cycles(uint64_t cycles) {
  // Converts at the configured speed: 10,000 cycles at 10 MHz are 1 ms. Interrupts may be
  // delivered before this returns.
  machine_.run_for(ticks_to_time(int64_t(cycles), int64_t(machine_.config.cpu_hz)));
}

// A zero duration still runs what is already due.
void Pc::checkpoint() { machine_.run_for(0); }
void Pc::halt() { machine_.halt(); }
Time Pc::now() const { return machine_.clock.now(); }

}  // namespace machine
