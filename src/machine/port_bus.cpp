#include "machine/port_bus.h"

namespace machine {

PortBus::PortBus() : slots_(0x10000) {}

PortBus::Claim& PortBus::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    release();
    bus_ = other.bus_;
    first_ = other.first_;
    last_ = other.last_;
    other.bus_ = nullptr;
  }
  return *this;
}

void PortBus::Claim::release() {
  if (!bus_) return;
  for (uint32_t port = first_; port <= last_; ++port) bus_->slots_[port] = Slot{};
  bus_ = nullptr;
}

PortBus::Claim PortBus::claim(uint16_t first, uint16_t last, Reader reader, Writer writer) {
  for (uint32_t port = first; port <= last; ++port) slots_[port] = Slot{reader, writer};
  return Claim(this, first, last);
}

uint8_t PortBus::read(uint16_t port) const {
  const Slot& slot = slots_[port];
  return slot.reader ? slot.reader(port) : 0xFF;
}

void PortBus::write(uint16_t port, uint8_t value) const {
  const Slot& slot = slots_[port];
  if (slot.writer) slot.writer(port, value);
}

}  // namespace machine
