#include "machine/dma8237.h"

namespace machine {

namespace {

constexpr uint16_t LAST_CHANNEL_REGISTER = 0x07;  // 00h..07h: address and count of channels 0..3
constexpr uint16_t STATUS_COMMAND = 0x08;
constexpr uint16_t REQUEST = 0x09;
constexpr uint16_t SINGLE_MASK = 0x0A;
constexpr uint16_t MODE = 0x0B;
constexpr uint16_t CLEAR_FLIP_FLOP = 0x0C;
constexpr uint16_t MASTER_CLEAR = 0x0D;
constexpr uint16_t CLEAR_MASKS = 0x0E;
constexpr uint16_t WRITE_MASKS = 0x0F;

constexpr uint8_t CHANNEL_BITS = 0x03;
constexpr uint8_t SET_MASK_BIT = 0x04;
constexpr uint8_t REQUEST_BITS_SHIFT = 4;  // status bits 4-7: requests pending

// Page register of each channel; the others in 80h..8Fh belong to channels this model leaves out.
constexpr uint16_t PAGE_PORTS[Dma8237::CHANNELS] = {0x87, 0x83, 0x81, 0x82};

}  // namespace

Dma8237::Dma8237(PortBus& bus, MemoryReader read_memory) : read_memory_(std::move(read_memory)) {
  registers_ = bus.claim(
      0x00, 0x0F, [this](uint16_t port) { return read_port(port); },
      [this](uint16_t port, uint8_t value) { write_port(port, value); });
  auto page_reader = [this](uint16_t port) { return read_page(port); };
  auto page_writer = [this](uint16_t port, uint8_t value) { write_page(port, value); };
  low_pages_ = bus.claim(0x81, 0x83, page_reader, page_writer);
  channel0_page_ = bus.claim(0x87, 0x87, page_reader, page_writer);
}

void Dma8237::connect(int channel, Receiver receiver, std::function<void()> catch_up) {
  channels_[channel].receiver = std::move(receiver);
  channels_[channel].catch_up = std::move(catch_up);
}

void Dma8237::catch_up_devices() {
  for (Channel& channel : channels_)
    if (channel.catch_up) channel.catch_up();
}

void Dma8237::request(int channel) {
  channels_[channel].requested = true;
  serve();
}

std::optional<uint8_t> Dma8237::request_now(int channel) {
  // Outside serve() no unmasked channel has a request pending, so serving this one at once is
  // what serve() would do.
  if (serving_ || channels_[channel].masked) {
    channels_[channel].requested = true;
    return std::nullopt;
  }
  bool terminal_count;
  return transfer(channel, terminal_count);
}

size_t Dma8237::request_run(int index, uint8_t* bytes, size_t count) {
  Channel& channel = channels_[index];
  size_t served = 0;
  while (served < count) {
    if (serving_ || channel.masked) {
      channel.requested = true;
      break;
    }
    // Bytes read upwards from memory, short of the terminal count and the end of the 64 KB page,
    // go in one read; the rest one at a time.
    size_t plain = 0;
    if (channel.mode.transfer() == TransferType::ReadMemory && !channel.mode.address_decrement())
      plain = std::min({count - served, size_t(channel.current_count), size_t(0x10000 - channel.current_address)});
    if (plain > 0) {
      read_memory_((uint32_t(channel.page) << 16) | channel.current_address, bytes + served, plain);
      channel.current_address = uint16_t(channel.current_address + plain);
      channel.current_count = uint16_t(channel.current_count - plain);
      served += plain;
      continue;
    }
    bool terminal_count;
    bytes[served++] = transfer(index, terminal_count);
  }
  return served;
}

void Dma8237::withdraw_request(int channel) { channels_[channel].requested = false; }

void Dma8237::serve() {
  // A device may ask for its next byte from inside the receiver: the loop serves it, so the
  // receiver is never entered twice at once.
  if (serving_) return;
  serving_ = true;
  bool served;
  do {
    served = false;
    for (int channel = 0; channel < CHANNELS; ++channel) {
      if (channels_[channel].requested && !channels_[channel].masked) {
        transfer_one(channel);
        served = true;
      }
    }
  } while (served);
  serving_ = false;
}

void Dma8237::transfer_one(int index) {
  Channel& channel = channels_[index];
  channel.requested = false;
  bool terminal_count;
  uint8_t byte = transfer(index, terminal_count);
  if (channel.receiver) channel.receiver(byte, terminal_count);
}

uint8_t Dma8237::transfer(int index, bool& terminal_count) {
  Channel& channel = channels_[index];
  uint32_t address = (uint32_t(channel.page) << 16) | channel.current_address;
  // Only memory-to-device transfers carry data here; verify (and a device-to-memory transfer,
  // which no device of this machine makes) just runs the address and count.
  uint8_t byte = 0;
  if (channel.mode.transfer() == TransferType::ReadMemory) read_memory_(address, &byte, 1);
  // The address wraps inside its 64 KB page: the page register does not count.
  channel.current_address =
      uint16_t(channel.mode.address_decrement() ? channel.current_address - 1 : channel.current_address + 1);
  channel.current_count = uint16_t(channel.current_count - 1);
  terminal_count = channel.current_count == 0xFFFF;
  if (terminal_count) {
    status_ |= uint8_t(1 << index);
    if (channel.mode.auto_initialise()) {
      channel.current_address = channel.base_address;
      channel.current_count = channel.base_count;
    } else {
      channel.masked = true;
    }
  }
  return byte;
}

uint8_t Dma8237::read_port(uint16_t port) {
  catch_up_devices();
  if (port <= LAST_CHANNEL_REGISTER) {
    const Channel& channel = channels_[port >> 1];
    uint16_t value = (port & 1) ? channel.current_count : channel.current_address;
    bool high = flip_flop_high_;
    flip_flop_high_ = !flip_flop_high_;
    return uint8_t(high ? value >> 8 : value);
  }
  switch (port) {
    case STATUS_COMMAND: {
      uint8_t requests = 0;
      for (int channel = 0; channel < CHANNELS; ++channel)
        if (channels_[channel].requested) requests |= uint8_t(1 << (channel + REQUEST_BITS_SHIFT));
      uint8_t value = uint8_t(status_ | requests);
      status_ = 0;  // reading clears the terminal-count bits
      return value;
    }
    case WRITE_MASKS: {
      uint8_t masks = 0;
      for (int channel = 0; channel < CHANNELS; ++channel)
        if (channels_[channel].masked) masks |= uint8_t(1 << channel);
      return masks;
    }
    default: return 0xFF;
  }
}

void Dma8237::write_port(uint16_t port, uint8_t value) {
  catch_up_devices();
  if (port <= LAST_CHANNEL_REGISTER) {
    // Writing a base register writes the current one with it.
    Channel& channel = channels_[port >> 1];
    uint16_t& base = (port & 1) ? channel.base_count : channel.base_address;
    uint16_t& current = (port & 1) ? channel.current_count : channel.current_address;
    base = flip_flop_high_ ? uint16_t((base & 0x00FF) | (value << 8)) : uint16_t((base & 0xFF00) | value);
    current = base;
    flip_flop_high_ = !flip_flop_high_;
    return;
  }
  switch (port) {
    case STATUS_COMMAND: break;  // command register: the defaults (controller enabled) stand
    case REQUEST: break;         // software requests: no memory-to-memory transfers here
    case SINGLE_MASK: set_mask(value & CHANNEL_BITS, value & SET_MASK_BIT); break;
    case MODE: channels_[value & CHANNEL_BITS].mode.raw = value; break;
    case CLEAR_FLIP_FLOP: flip_flop_high_ = false; break;
    case MASTER_CLEAR: master_clear(); break;
    case CLEAR_MASKS:
      for (int channel = 0; channel < CHANNELS; ++channel) set_mask(channel, false);
      break;
    case WRITE_MASKS:
      for (int channel = 0; channel < CHANNELS; ++channel) set_mask(channel, value & (1 << channel));
      break;
    default: break;
  }
}

void Dma8237::set_mask(int channel, bool masked) {
  channels_[channel].masked = masked;
  if (!masked) serve();
}

void Dma8237::master_clear() {
  flip_flop_high_ = false;
  status_ = 0;
  for (Channel& channel : channels_) channel.masked = true;
}

uint8_t Dma8237::read_page(uint16_t port) {
  catch_up_devices();
  for (int channel = 0; channel < CHANNELS; ++channel)
    if (PAGE_PORTS[channel] == port) return channels_[channel].page;
  return 0xFF;
}

void Dma8237::write_page(uint16_t port, uint8_t value) {
  catch_up_devices();
  for (int channel = 0; channel < CHANNELS; ++channel)
    if (PAGE_PORTS[channel] == port) channels_[channel].page = value;
}

}  // namespace machine
