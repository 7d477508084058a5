// A stand-in for the Sound Blaster's DMA playback, until the card and the DMA controller are
// modelled: it reads `output_ring` at the card's byte rate, round and round, pushes each frame
// to the machine's audio, and answers reads of DMA channel 1's current count (port 03h, low
// byte then high byte) with how far it has come in the current turn, as the channel would.
#pragma once

#include <cstdint>

#include "machine/clock.h"
#include "machine/machine.h"
#include "machine/port_bus.h"

namespace host {

class RingStandIn {
 public:
  explicit RingStandIn(machine::Machine& machine);
  ~RingStandIn();
  RingStandIn(const RingStandIn&) = delete;
  RingStandIn& operator=(const RingStandIn&) = delete;

  // Starts playing the 4,096-byte ring at `ring_address` (linear) at 1,000,000 / (256 - time
  // constant) bytes per second, two bytes per frame in stereo (the second is the left side).
  void start(uint32_t ring_address, uint8_t time_constant, bool stereo);
  // Pushes every byte played up to now.
  void catch_up();
  bool running() const { return running_; }
  machine::Time start_time() const { return start_time_; }
  // When the device has played `frames` frames since its start.
  machine::Time time_of_frame(uint64_t frames) const;
  int frame_rate_hz() const;

 private:
  uint64_t bytes_due(machine::Time now) const;
  uint8_t read_count_byte();
  void schedule_catch_up();

  machine::Machine& machine_;
  machine::PortBus::Claim count_port_;
  machine::AudioMixer::Source* source_ = nullptr;
  bool running_ = false;
  uint32_t ring_address_ = 0;
  int64_t rate_numerator_ = 1'000'000;
  int64_t rate_denominator_ = 1;
  bool stereo_ = false;
  machine::Time start_time_ = 0;
  uint64_t bytes_consumed_ = 0;
  bool high_byte_next_ = false;
  uint16_t latched_count_ = 0;
  machine::Clock::EventId event_ = 0;
  uint8_t frame_bytes_[2] = {0x80, 0x80};
};

}  // namespace host
