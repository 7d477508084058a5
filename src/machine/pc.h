// The virtual PC as the DOS program sees it: I/O ports, real-mode memory, the interrupt vector
// table, cli/sti, software interrupts and far calls, and the cost of work in virtual time.
// The program includes this header and nothing else of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "machine/time.h"

namespace machine {

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  uint32_t linear() const { return (uint32_t(segment) << 4) + offset; }
  bool operator==(const FarPtr&) const = default;
};

// The processor registers that DOS, BIOS, XMS and the player's entry exchange values in.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  bool carry = false;
  bool zero = false;

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
};

// Code the machine can run: an interrupt service or a far-callable entry.
using Routine = std::function<void(Registers&)>;

// Thrown through the program when it ends (DOS function 4Ch).
struct ProcessExit {
  uint8_t status;
};
// Thrown through the program when the machine is switched off (window closed, --until reached).
struct PowerOff {};

class Machine;

class Pc {
 public:
  explicit Pc(Machine& machine) : machine_(machine) {}

  // I/O ports. Every access costs bus time and is a checkpoint for interrupts.
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);
  uint16_t in16(uint16_t port);
  void out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1
  // Polls a status: reads `port` until the bits under `mask` equal `wanted` and returns the last
  // byte read, just as `do byte = in8(port); while ((byte & mask) != wanted);` does, in the same
  // virtual time. Reads that could only repeat the answer are not made one by one: their time
  // passes at once, up to the port's next change or the next event.
  uint8_t in8_until(uint16_t port, uint8_t mask, uint8_t wanted);

  // Real-mode memory (1 MB plus the HMA). Video memory (from A000h, or from B800h when the
  // machine's conventional memory reaches it) goes through the VGA.
  uint8_t read8(FarPtr at);
  void write8(FarPtr at, uint8_t value);
  uint16_t read16(FarPtr at);
  void write16(FarPtr at, uint16_t value);
  uint32_t read32(FarPtr at);
  void write32(FarPtr at, uint32_t value);
  void copy_in(FarPtr to, const void* from, size_t bytes);  // program data -> PC memory
  void copy_out(void* to, FarPtr from, size_t bytes);       // PC memory -> program data
  void fill(FarPtr to, uint8_t value, size_t bytes);
  // Direct access to conventional memory (below A000:0000, or B800:0000) for the program's own tables and
  // buffers; the whole range [at, at + bytes) must lie there. Costs no time by itself.
  uint8_t* ram(FarPtr at, size_t bytes);

  // The interrupt flag. Interrupts are only delivered at checkpoints while it is set.
  void cli();
  void sti();
  bool interrupts_enabled() const;

  // The interrupt vector table at 0000:0000 holds far pointers; addresses made by
  // install_routine run C++ code when an interrupt or far call reaches them.
  FarPtr get_vector(uint8_t number);
  void set_vector(uint8_t number, FarPtr target);
  FarPtr install_routine(uint16_t code_segment, Routine routine);
  void interrupt(uint8_t number, Registers& registers);  // software INT
  void call_far(FarPtr target, Registers& registers);    // far CALL

  // Time. Work done by the processor costs cycles at the emulated speed; a checkpoint delivers
  // every interrupt that has fallen due. halt() waits for the next interrupt (HLT).
  void cpu_cycles(uint64_t cycles);
  void checkpoint();
  void halt();
  Time now() const;

  Machine& machine() { return machine_; }

 private:
  Machine& machine_;
};

// The machine the program runs on. Set by whoever builds the machine (a front end or a test).
Pc& pc();
void bind_pc(Pc* pc);

// A variable shared between the main flow and an interrupt service: every access is a
// checkpoint, so interrupts that fell due are delivered before the value is looked at.
template <typename T>
class Shared {
 public:
  explicit Shared(T initial = T{}) : value_(initial) {}
  T get() const {
    pc().checkpoint();
    return value_;
  }
  void set(T value) {
    pc().checkpoint();
    value_ = value;
  }
  // For the interrupt service itself, which runs with interrupts off: no checkpoint needed.
  T& in_service() { return value_; }

 private:
  T value_;
};

}  // namespace machine
