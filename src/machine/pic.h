// The two 8259A interrupt controllers, master at 20h/21h and slave at A0h/A1h on the master's
// line 2, as the BIOS leaves them: edge-triggered, vectors 08h and 70h, normal end of interrupt.
#pragma once

#include <cstdint>

#include "machine/port_bus.h"

namespace machine {

class Pic {
 public:
  explicit Pic(PortBus& bus);

  // A rising edge on line 0..15. One request per line is remembered until it is acknowledged.
  void raise(int line);
  // The vector of the request the processor would take now, with its request moved to service,
  // or -1 when none may be delivered (masked, or blocked by a request of equal or higher priority
  // in service).
  int acknowledge();
  bool has_deliverable() const;

  uint8_t mask(int controller) const { return chips_[controller].imr; }
  uint8_t in_service(int controller) const { return chips_[controller].isr; }
  uint8_t requests(int controller) const { return chips_[controller].irr; }

 private:
  struct Chip {
    uint8_t irr = 0, isr = 0, imr = 0;
    uint8_t vector_base = 0;
    bool read_isr = false;
    int init_step = 0;  // ICW2..ICW4 still expected
    bool expect_icw4 = false;
  };
  // Highest-priority unmasked request of a chip that beats everything in service, or -1.
  static int best_request(const Chip& chip, uint8_t extra_requests);
  void write_command(Chip& chip, uint8_t value);
  void write_data(Chip& chip, uint8_t value);
  static void end_of_interrupt(Chip& chip);

  Chip chips_[2];
  PortBus::Claim master_ports_, slave_ports_;
};

}  // namespace machine
