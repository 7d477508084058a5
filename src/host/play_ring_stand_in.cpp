/*
 * Plays the ring by arithmetic on the virtual clock: the bytes due follow from the time since the
 * start, and catch_up pushes those not yet consumed. It runs from an event that reschedules itself
 * every 2 ms and from each read of the count's low byte; both advance bytes_consumed_, so no byte
 * is pushed twice.
 */
#include "host/play_ring_stand_in.h"

namespace host {

namespace {
constexpr uint16_t DMA_CHANNEL1_COUNT = 0x03;
constexpr uint32_t RING_BYTES = 4096;
constexpr uint16_t RING_LAST = RING_BYTES - 1;
constexpr int64_t DSP_CLOCK_HZ = 1'000'000;
constexpr int TIME_CONSTANT_BASE = 256;
// Frames are handed to the audio in small batches; the count port catches up at every read.
constexpr machine::Time CATCH_UP_PERIOD = 2 * machine::MILLISECOND;

// Unsigned 8-bit to signed 16-bit: 0x80 becomes 0, 0x00 becomes -32768 and 0xFF becomes 32512.
int16_t level(uint8_t byte) { return int16_t((int(byte) - 0x80) * 256); }
}  // namespace

RingStandIn::RingStandIn(machine::Machine& machine) : machine_(machine) {
  count_port_ = machine_.ports.claim(
      DMA_CHANNEL1_COUNT, DMA_CHANNEL1_COUNT, [this](uint16_t) { return read_count_byte(); }, [](uint16_t, uint8_t) {});
}

RingStandIn::~RingStandIn() {
  // The event's callback holds this, so it must not outlive the object.
  if (event_) machine_.clock.cancel(event_);
  if (source_) machine_.audio.remove_source(*source_);
}

void RingStandIn::start(uint32_t ring_address, uint8_t time_constant, bool stereo) {
  ring_address_ = ring_address;
  rate_numerator_ = DSP_CLOCK_HZ;
  rate_denominator_ = TIME_CONSTANT_BASE - time_constant;
  stereo_ = stereo;
  start_time_ = machine_.clock.now();
  bytes_consumed_ = 0;
  running_ = true;
  source_ = &machine_.audio.add_source(frame_rate_hz());
  schedule_catch_up();
}

// Rounds the byte rate to the nearest hertz, then halves it for stereo: a time constant of 233
// gives 1,000,000 / 23 = 43,478 bytes per second, or 21,739 stereo frames.
int RingStandIn::frame_rate_hz() const {
  return int((rate_numerator_ + rate_denominator_ / 2) / rate_denominator_ / (stereo_ ? 2 : 1));
}

machine::Time RingStandIn::time_of_frame(uint64_t frames) const {
  return start_time_ + machine::ticks_to_time(int64_t(frames * (stereo_ ? 2 : 1)), rate_numerator_, rate_denominator_);
}

uint64_t RingStandIn::bytes_due(machine::Time now) const {
  return uint64_t(machine::time_to_ticks(now - start_time_, rate_numerator_, rate_denominator_));
}

void RingStandIn::catch_up() {
  if (!running_) return;
  uint64_t due = bytes_due(machine_.clock.now());
  for (; bytes_consumed_ < due; ++bytes_consumed_) {
    uint8_t byte = machine_.ram_at(ring_address_ + uint32_t(bytes_consumed_ % RING_BYTES))[0];
    if (!stereo_) {
      source_->push(level(byte), level(byte));
      continue;
    }
    // Kept across calls: when the bytes due end in mid-frame, the first byte waits here for its
    // partner in the next catch_up.
    frame_bytes_[bytes_consumed_ % 2] = byte;
    if (bytes_consumed_ % 2 == 1) source_->push(level(frame_bytes_[1]), level(frame_bytes_[0]));
  }
}

void RingStandIn::schedule_catch_up() {
  event_ = machine_.clock.schedule(machine_.clock.now() + CATCH_UP_PERIOD, [this] {
    event_ = 0;
    catch_up();
    schedule_catch_up();
  });
}

// The low byte latches the count and the high byte comes from the same latch, so both halves
// belong to one count. After one byte played it is 4094 (0x0FFE), read as FE, then 0F.
uint8_t RingStandIn::read_count_byte() {
  if (!high_byte_next_) {
    catch_up();
    uint64_t played = running_ ? bytes_consumed_ : 0;
    latched_count_ = uint16_t(RING_LAST - played % RING_BYTES);
  }
  uint8_t byte = high_byte_next_ ? uint8_t(latched_count_ >> 8) : uint8_t(latched_count_);
  high_byte_next_ = !high_byte_next_;
  return byte;
}

}  // namespace host
