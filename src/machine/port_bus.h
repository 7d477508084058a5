// The I/O port space. A device claims a range of ports with a handle that releases them again
// when the device goes away; unclaimed ports read FFh and ignore writes, as on an empty ISA bus.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace machine {

class PortBus {
 public:
  using Reader = std::function<uint8_t(uint16_t port)>;
  using Writer = std::function<void(uint16_t port, uint8_t value)>;

  class Claim {
   public:
    Claim() = default;
    Claim(PortBus* bus, uint16_t first, uint16_t last) : bus_(bus), first_(first), last_(last) {}
    Claim(Claim&& other) noexcept { *this = std::move(other); }
    Claim& operator=(Claim&& other) noexcept;
    ~Claim() { release(); }
    void release();

   private:
    PortBus* bus_ = nullptr;
    uint16_t first_ = 0, last_ = 0;
  };

  PortBus();
  [[nodiscard]] Claim claim(uint16_t first, uint16_t last, Reader reader, Writer writer);
  uint8_t read(uint16_t port) const;
  void write(uint16_t port, uint8_t value) const;

 private:
  struct Slot {
    Reader reader;
    Writer writer;
  };
  std::vector<Slot> slots_;
};

}  // namespace machine
