// The I/O port space. A device claims a range of ports with a handle that releases them again
// when the device goes away; unclaimed ports read FFh and ignore writes, as on an empty ISA bus.
//
// The space is a table of one byte per port naming the claim that answers it, so a new machine
// costs 64 KB of zeros rather than a handler per port.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/time.h"

namespace machine {

class PortBus {
 public:
  using Reader = std::function<uint8_t(uint16_t port)>;
  using Writer = std::function<void(uint16_t port, uint8_t value)>;
  // For ports a program polls: the earliest time at which a read could give other bits under
  // `mask` than a read now, if neither an event nor a port write comes first; the read must have
  // no effect a second read would not repeat. A time not after now promises nothing.
  using Steadiness = std::function<Time(uint16_t port, uint8_t mask)>;

  class Claim {
   public:
    Claim() = default;
    Claim(PortBus* bus, uint8_t number, uint16_t first, uint16_t last)
        : bus_(bus), number_(number), first_(first), last_(last) {}
    Claim(Claim&& other) noexcept { *this = std::move(other); }
    Claim& operator=(Claim&& other) noexcept;
    ~Claim() { release(); }
    void release();

   private:
    PortBus* bus_ = nullptr;
    uint8_t number_ = 0;
    uint16_t first_ = 0, last_ = 0;
  };

  PortBus();
  [[nodiscard]] Claim claim(uint16_t first, uint16_t last, Reader reader, Writer writer, Steadiness steadiness = {});
  uint8_t read(uint16_t port) const {
    const Handler& handler = handlers_[owner_of_port_[port]];
    return handler.reader ? handler.reader(port) : 0xFF;
  }
  void write(uint16_t port, uint8_t value) const {
    const Handler& handler = handlers_[owner_of_port_[port]];
    if (handler.writer) handler.writer(port, value);
  }
  Time steady_until(uint16_t port, uint8_t mask) const;

 private:
  struct Handler {
    Reader reader;
    Writer writer;
    Steadiness steadiness;
    bool claimed = false;
  };
  static constexpr uint8_t NOBODY = 0;

  std::vector<Handler> handlers_;       // by claim number; number 0 answers for unclaimed ports
  std::vector<uint8_t> owner_of_port_;  // the claim number of every port
};

}  // namespace machine
