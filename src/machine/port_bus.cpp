/*
 * Routes each port to the device that claimed it through a table of claim numbers. A claim takes
 * the lowest free number and writes it over its range, replacing earlier owners; releasing the
 * handle clears the range and frees the number for reuse.
 */
#include "machine/port_bus.h"

#include <stdexcept>

namespace machine {

PortBus::PortBus() : handlers_(1), owner_of_port_(0x10000, NOBODY) {}

PortBus::Claim& PortBus::Claim::operator=(Claim&& other) noexcept {
  if (this != &other) {
    // The range held so far must be given up before its bounds are overwritten.
    release();
    bus_ = other.bus_;
    number_ = other.number_;
    first_ = other.first_;
    last_ = other.last_;
    // Without a bus, the moved-from handle releases nothing when destroyed.
    other.bus_ = nullptr;
  }
  return *this;
}

void PortBus::Claim::release() {
  if (!bus_) return;
  // The whole range goes quiet, as it did when the device came: a device claiming over another's
  // ports and leaving again leaves them unclaimed.
  for (uint32_t port = first_; port <= last_; ++port) bus_->owner_of_port_[port] = NOBODY;
  bus_->handlers_[number_] = Handler{};
  bus_ = nullptr;
}

PortBus::Claim PortBus::claim(uint16_t first, uint16_t last, Reader reader, Writer writer, Steadiness steadiness) {
  size_t number = 1;
  while (number < handlers_.size() && handlers_[number].claimed) ++number;
  if (number > UINT8_MAX) throw std::length_error("more port claims than the bus can number");
  if (number == handlers_.size()) handlers_.emplace_back();
  handlers_[number] = Handler{std::move(reader), std::move(writer), std::move(steadiness), true};
  // The index is wider than a port, because a 16-bit one would wrap after 0xFFFF and never pass a
  // range ending there.
  for (uint32_t port = first; port <= last; ++port) owner_of_port_[port] = uint8_t(number);
  return Claim(this, uint8_t(number), first, last);
}

Time PortBus::steady_until(uint16_t port, uint8_t mask) const {
  const Handler& handler = handlers_[owner_of_port_[port]];
  return handler.steadiness ? handler.steadiness(port, mask) : 0;
}

}  // namespace machine
