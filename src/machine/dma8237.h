// The first 8237A DMA controller: the four 8-bit channels 0..3 at ports 00h..0Fh and their page
// registers (87h, 83h, 81h, 82h). A device raises its request line for one byte at a time; the
// controller serves it when the channel is unmasked (at once, or as soon as the program unmasks
// it), reading the byte from memory and handing it to the device.
//
// A device may take its bytes in batches, catching up with its work only when someone looks: the
// controller asks every connected device to catch up before the program reads or writes a
// register and before anyone looks at a channel's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "machine/port_bus.h"

namespace machine {

class Dma8237 {
 public:
  static constexpr int CHANNELS = 4;

  // The byte the device asked for, and whether it was the last of the programmed count.
  using Receiver = std::function<void(uint8_t byte, bool terminal_count)>;
  // Reads `count` bytes of memory from `address` upwards.
  using MemoryReader = std::function<void(uint32_t address, uint8_t* bytes, size_t count)>;

  // Mode register fields (port 0Bh).
  enum class TransferType : uint8_t { Verify = 0, WriteMemory = 1, ReadMemory = 2, Illegal = 3 };
  struct Mode {
    uint8_t raw = 0;
    TransferType transfer() const { return TransferType((raw >> 2) & 3); }
    bool auto_initialise() const { return raw & 0x10; }
    bool address_decrement() const { return raw & 0x20; }
  };

  Dma8237(PortBus& bus, MemoryReader read_memory);

  // The device on `channel`: where its bytes go, how it catches up with its work (none: it is
  // always up to date), and its request line (DREQ). One request asks for one byte (single
  // transfer mode); a request stays pending while the channel is masked.
  void connect(int channel, Receiver receiver, std::function<void()> catch_up = {});
  void request(int channel);
  // A request from a device catching up: the byte, served at once, when the channel is unmasked;
  // otherwise nothing, and the request stays pending for the receiver.
  std::optional<uint8_t> request_now(int channel);
  // `count` such requests one after another, nothing else happening in between: serves them into
  // `bytes` and stops at the first that cannot be served, which stays pending. Returns how many
  // were served.
  size_t request_run(int channel, uint8_t* bytes, size_t count);
  void withdraw_request(int channel);

  bool masked(int channel) { return channel_state(channel).masked; }
  bool request_pending(int channel) { return channel_state(channel).requested; }
  uint16_t current_address(int channel) { return channel_state(channel).current_address; }
  uint16_t current_count(int channel) { return channel_state(channel).current_count; }
  Mode mode(int channel) { return channel_state(channel).mode; }
  uint8_t page(int channel) { return channel_state(channel).page; }

 private:
  struct Channel {
    uint16_t base_address = 0, current_address = 0;
    uint16_t base_count = 0, current_count = 0;
    uint8_t page = 0;
    Mode mode;
    bool masked = true;  // the state after a master clear, as at power-on
    bool requested = false;
    Receiver receiver;
    std::function<void()> catch_up;
  };

  const Channel& channel_state(int channel) {
    catch_up_devices();
    return channels_[channel];
  }
  void catch_up_devices();

  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  void write_page(uint16_t port, uint8_t value);
  uint8_t read_page(uint16_t port);
  void set_mask(int channel, bool masked);
  void master_clear();
  // Serves every pending request of unmasked channels.
  void serve();
  void transfer_one(int channel);
  uint8_t transfer(int channel, bool& terminal_count);

  std::array<Channel, CHANNELS> channels_;
  MemoryReader read_memory_;
  bool flip_flop_high_ = false;  // the next address or count access is the high byte
  uint8_t status_ = 0;           // bits 0-3: terminal count reached, cleared by reading
  bool serving_ = false;
  PortBus::Claim registers_, low_pages_, channel0_page_;
};

}  // namespace machine
