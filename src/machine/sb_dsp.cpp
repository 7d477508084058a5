#include "machine/sb_dsp.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace machine {

namespace {

constexpr uint16_t RESET_PORT = 0x06;
constexpr uint16_t READ_DATA_PORT = 0x0A;
constexpr uint16_t WRITE_PORT = 0x0C;  // command/data on write, write-buffer status on read
constexpr uint16_t READ_STATUS_PORT = 0x0E;

constexpr uint8_t STATUS_BIT = 0x80;        // the only defined bit of both status ports
constexpr uint8_t STATUS_IDLE_BITS = 0x7F;  // the rest float high
constexpr uint8_t RESET_BIT = 0x01;

constexpr int64_t TIME_CONSTANT_CLOCK_HZ = 1'000'000;
constexpr int TIME_CONSTANT_BASE = 256;

// Parameter bytes that follow each command; commands not listed take none.
int parameter_count(uint8_t command) {
  switch (command) {
    case 0x10:
    case 0x38:
    case 0x40:
    case 0xE0:
    case 0xE2:
    case 0xE4: return 1;
    case 0x14:
    case 0x16:
    case 0x17:
    case 0x24:
    case 0x41:
    case 0x42:
    case 0x48:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x80: return 2;
    default: return 0;
  }
}

int16_t to_signed_16(uint8_t unsigned_sample) { return int16_t((int(unsigned_sample) - 0x80) * 256); }

}  // namespace

SbDsp::SbDsp(Clock& clock, PortBus& bus, Dma8237& dma, AudioMixer& audio, const SoundBlasterConfig& config,
             std::function<void()> raise_irq)
    : clock_(clock),
      dma_(dma),
      audio_(audio),
      source_(audio.add_source(TIME_CONSTANT_CLOCK_HZ / TIME_CONSTANT_BASE, [this] { catch_up(); })),
      config_(config),
      dma_channel_(config.dma_channel & (Dma8237::CHANNELS - 1)),
      raise_irq_(std::move(raise_irq)) {
  uint16_t base = config_.base_port;
  // Whatever the program does at a port comes after every sample due before it.
  reset_port_ = bus.claim(
      uint16_t(base + RESET_PORT), uint16_t(base + RESET_PORT), [](uint16_t) -> uint8_t { return 0xFF; },
      [this](uint16_t, uint8_t value) {
        catch_up();
        write_reset(value);
        schedule_block_end();
      });
  data_ports_ = bus.claim(
      uint16_t(base + READ_DATA_PORT), uint16_t(base + READ_STATUS_PORT),
      [this, base](uint16_t port) {
        catch_up();
        return read_port(uint16_t(port - base));
      },
      [this, base](uint16_t port, uint8_t value) {
        catch_up();
        write_port(uint16_t(port - base), value);
        schedule_block_end();
      },
      [base](uint16_t port, uint8_t) { return status_steady_until(uint16_t(port - base)); });
  if (config_.model == SoundBlasterModel::Pro) {
    mixer_ = std::make_unique<SbProMixer>(bus, base);
    mixer_->before_register_write = [this] { catch_up(); };
    // Writing the output control register puts the stereo byte order back to its start.
    mixer_->on_output_control_write = [this] {
      pair_first_.reset();
      set_source_rate();
      if (sample_clock_running()) source_.play_from(sample_time(samples_since_origin_ + 1));
    };
  }
  set_source_rate();
  dma_.connect(
      dma_channel_, [this](uint8_t byte, bool) { receive(byte); }, [this] { catch_up(); });
}

SbDsp::~SbDsp() {
  dma_.connect(dma_channel_, nullptr);
  audio_.remove_source(source_);
}

uint8_t SbDsp::read_port(uint16_t offset) {
  switch (offset) {
    case READ_DATA_PORT:
      if (!read_buffer_.empty()) {
        last_read_ = read_buffer_.front();
        read_buffer_.pop_front();
      }
      return last_read_;
    case WRITE_PORT: {
      // Busy while held in reset, and for good in high-speed mode: only a reset leaves it.
      bool busy = in_reset_ || high_speed_;
      return uint8_t(STATUS_IDLE_BITS | (busy ? STATUS_BIT : 0));
    }
    case READ_STATUS_PORT:
      irq_pending_ = false;  // reading this port acknowledges the 8-bit DMA interrupt
      return uint8_t(STATUS_IDLE_BITS | (read_buffer_.empty() ? 0 : STATUS_BIT));
    default: return 0xFF;
  }
}

Time SbDsp::status_steady_until(uint16_t offset) {
  // The busy bit and the read-buffer bit change only with a command, a reset or the reset's
  // answer (an event); reading the read-buffer status again only acknowledges again.
  return offset == WRITE_PORT || offset == READ_STATUS_PORT ? Clock::NEVER : 0;
}

void SbDsp::write_port(uint16_t offset, uint8_t value) {
  if (offset == WRITE_PORT) write_command_byte(value);
}

void SbDsp::write_reset(uint8_t value) {
  if (value & RESET_BIT) {
    in_reset_ = true;
    reset();
    return;
  }
  if (!in_reset_) return;
  in_reset_ = false;
  reset_answer_.schedule(clock_.now() + RESET_ANSWER_DELAY);
}

void SbDsp::answer_reset() { read_buffer_.push_back(RESET_ANSWER); }

void SbDsp::reset() {
  stop_transfer();
  high_speed_ = false;
  paused_ = false;
  speaker_on_ = false;
  irq_pending_ = false;
  read_buffer_.clear();
  parameters_expected_ = parameters_received_ = 0;
  pair_first_.reset();
  reset_answer_.cancel();
  // The output falls back to silence rather than holding the last sample.
  if (bytes_played_ > 0) source_.push(0, 0);
}

void SbDsp::write_command_byte(uint8_t value) {
  if (in_reset_ || high_speed_) return;
  if (parameters_received_ < parameters_expected_) {
    parameters_[parameters_received_++] = value;
    if (parameters_received_ == parameters_expected_) {
      parameters_expected_ = parameters_received_ = 0;
      execute(command_);
    }
    return;
  }
  command_ = value;
  parameters_expected_ = parameter_count(value);
  parameters_received_ = 0;
  parameters_[0] = parameters_[1] = 0;
  if (parameters_expected_ == 0) execute(command_);
}

void SbDsp::execute(uint8_t command) {
  if (on_command) on_command(command, parameters_[0], parameters_[1]);
  uint32_t length = uint32_t(parameters_[0] | (parameters_[1] << 8)) + 1;
  switch (Command(command)) {
    case Command::SingleCycleOutput:
      block_length_ = length;
      start_transfer(Transfer::SingleCycle, length, false);
      break;
    case Command::AutoInitOutput: start_transfer(Transfer::AutoInit, block_length_, false); break;
    case Command::BlockLength: block_length_ = length; break;
    case Command::HighSpeedAutoInit: start_transfer(Transfer::AutoInit, block_length_, true); break;
    case Command::HighSpeedSingleCycle: start_transfer(Transfer::SingleCycle, block_length_, true); break;
    case Command::TimeConstant:
      time_constant_ = parameters_[0];
      set_source_rate();
      if (sample_clock_running()) restart_sample_clock();
      break;
    case Command::PauseDma: paused_ = true; break;
    case Command::ContinueDma:
      if (paused_ && transferring()) {
        paused_ = false;
        restart_sample_clock();
      }
      break;
    case Command::SpeakerOn: speaker_on_ = true; break;
    case Command::SpeakerOff: speaker_on_ = false; break;
    case Command::ExitAutoInit:
      if (transfer_ == Transfer::AutoInit) transfer_ = Transfer::SingleCycle;
      break;
    case Command::Version:
      if (config_.model == SoundBlasterModel::Pro) {
        read_buffer_.insert(read_buffer_.end(), {0x03, 0x02});
      } else {
        read_buffer_.insert(read_buffer_.end(), {0x02, 0x01});
      }
      break;
    case Command::RaiseInterrupt: raise_interrupt(); break;
    case Command::DirectOutput: break;  // direct output is not modelled: the show plays by DMA
    default: break;
  }
}

void SbDsp::start_transfer(Transfer kind, uint32_t length, bool high_speed) {
  transfer_ = kind;
  high_speed_ = high_speed;
  paused_ = false;
  bytes_left_ = length;
  set_source_rate();
  restart_sample_clock();
  // The DSP asks for its first byte at once and plays it at the first sample time. A byte it
  // already holds (fetched for a transfer that was replaced) is played first.
  if (!next_byte_ && !byte_requested_) request_byte();
}

void SbDsp::stop_transfer() {
  transfer_ = Transfer::Idle;
  if (byte_requested_) dma_.withdraw_request(dma_channel_);
  byte_requested_ = false;
  next_byte_.reset();
}

void SbDsp::restart_sample_clock() {
  sample_origin_ = clock_.now();
  samples_since_origin_ = 0;
  block_end_raised_ = -1;
  source_.play_from(sample_time(1));
}

Time SbDsp::sample_time(int64_t n) const {
  // The time constant counts a 1 MHz clock, which divides the picosecond: sample n falls at an
  // exact time from the origin, so the rate does not drift.
  static_assert(PICOSECONDS_PER_SECOND % TIME_CONSTANT_CLOCK_HZ == 0);
  constexpr Time CLOCK_PERIOD = PICOSECONDS_PER_SECOND / TIME_CONSTANT_CLOCK_HZ;
  return sample_origin_ + n * (TIME_CONSTANT_BASE - time_constant_) * CLOCK_PERIOD;
}

void SbDsp::catch_up() {
  play_to_now();
  schedule_block_end();
}

void SbDsp::play_to_now() {
  if (catching_up_) return;
  catching_up_ = true;
  play_due(clock_.now(), !clock_.running_event());
  catching_up_ = false;
}

void SbDsp::play_due(Time limit, bool including_limit) {
  Time last_due = including_limit ? limit : limit - 1;
  while (sample_clock_running()) {
    int64_t next = samples_since_origin_ + 1;
    if (sample_time(next) > last_due) return;
    if (!next_byte_ && byte_requested_) {
      // The channel is masked: every sample due passes without a byte until it is unmasked,
      // which is a port write, when the DSP catches up first.
      samples_since_origin_ = (last_due - sample_origin_) / (sample_time(1) - sample_origin_);
      frames_missed_ = true;
      return;
    }
    if (next_byte_) {
      const Time period = sample_time(1) - sample_origin_;
      const int64_t due = (last_due - sample_origin_) / period - samples_since_origin_;
      if (due > 1) {
        play_run(uint32_t(std::min<int64_t>(due, bytes_left_)));
        continue;
      }
    }
    samples_since_origin_ = next;
    play_sample();
  }
}

void SbDsp::play_run(uint32_t count) {
  // Every sample plays the byte fetched for it and asks for the next, but the last of a
  // single-cycle block, which ends the transfer.
  const bool ends_transfer = count == bytes_left_ && transfer_ != Transfer::AutoInit;
  const size_t requests = ends_transfer ? count - 1 : count;
  run_bytes_.resize(size_t(count) + 1);
  run_bytes_[0] = *next_byte_;
  next_byte_.reset();
  const size_t served = dma_.request_run(dma_channel_, run_bytes_.data() + 1, requests);
  // A request the controller could not serve stays pending; the samples after it wait for it.
  const size_t played = served < requests ? served + 1 : count;
  follow_missed_frames(sample_time(samples_since_origin_ + 1));
  output_run(run_bytes_.data(), played);
  if (on_play)
    for (size_t i = 0; i < played; ++i) on_play(run_bytes_[i], sample_time(samples_since_origin_ + 1 + int64_t(i)));
  bytes_played_ += played;
  samples_since_origin_ += int64_t(played);
  bytes_left_ -= uint32_t(played);
  if (bytes_left_ == 0) end_block();
  if (served < requests) {
    byte_requested_ = true;
  } else if (!ends_transfer) {
    next_byte_ = run_bytes_[count];
  }
}

void SbDsp::schedule_block_end() {
  if (!sample_clock_running() || !next_byte_) {
    // Waiting for a byte: nothing happens until the channel is unmasked, and then this is worked out again.
    block_end_.cancel();
    return;
  }
  // Every sample from here on plays a byte, unless the channel is masked meanwhile: the block end
  // event then finds the block still running and works it out again.
  int64_t last = samples_since_origin_ + bytes_left_;
  if (last == block_end_raised_) {
    if (transfer_ != Transfer::AutoInit) {
      block_end_.cancel();
      return;
    }
    last += block_length_;
  }
  Time when = sample_time(last);
  if (!block_end_.pending() || block_end_.when() != when) block_end_.schedule(when);
}

void SbDsp::block_end_due() {
  play_to_now();  // inside this event: up to the sample that ends the block, not including it
  int64_t next = samples_since_origin_ + 1;
  if (sample_clock_running() && next_byte_ && bytes_left_ == 1 && sample_time(next) == clock_.now()) {
    // The interrupt comes now; the sample itself is played when someone next looks, as every
    // other sample is.
    raise_interrupt();
    block_end_raised_ = next;
  }
  schedule_block_end();
}

void SbDsp::play_sample() {
  if (!next_byte_) {
    // The channel is masked or not yet programmed: the DSP waits for its byte, the output holds.
    if (!byte_requested_) request_byte();
    frames_missed_ = true;
    return;
  }
  uint8_t byte = *next_byte_;
  next_byte_.reset();
  follow_missed_frames(sample_time(samples_since_origin_));
  output(byte);
  ++bytes_played_;
  if (on_play) on_play(byte, sample_time(samples_since_origin_));
  if (--bytes_left_ == 0) {
    end_block();
    if (!transferring()) return;
  }
  request_byte();
}

void SbDsp::end_block() {
  raise_interrupt();
  block_end_raised_ = -1;
  if (transfer_ == Transfer::AutoInit) {
    bytes_left_ = block_length_;
  } else {
    transfer_ = Transfer::Idle;
    high_speed_ = false;
  }
}

void SbDsp::request_byte() {
  std::optional<uint8_t> byte = dma_.request_now(dma_channel_);
  byte_requested_ = !byte;
  if (byte) next_byte_ = byte;
}

void SbDsp::receive(uint8_t byte) {
  byte_requested_ = false;
  next_byte_ = byte;
  schedule_block_end();
}

void SbDsp::output(uint8_t byte) { output_run(&byte, 1); }

void SbDsp::output_run(const uint8_t* bytes, size_t count) {
  run_frames_.resize(count * 2);
  // Locals, not members, in the loops: a store of a frame may alias the object, whose fields
  // would then be read again for every byte.
  int16_t* frame = run_frames_.data();
  const bool speaker_on = speaker_on_;
  auto sample = [speaker_on](uint8_t byte) { return speaker_on ? to_signed_16(byte) : int16_t(0); };
  if (!stereo()) {
    for (size_t i = 0; i < count; ++i) {
      frame[2 * i] = frame[2 * i + 1] = sample(bytes[i]);
    }
    frame += 2 * count;
  } else {
    // Bytes pair into frames, left then right (or the other way round); a byte left over waits
    // for its partner in the next run.
    const bool first_right = config_.stereo_first_byte_right;
    auto pair = [&frame, first_right](int16_t first, int16_t second) {
      *frame++ = first_right ? second : first;
      *frame++ = first_right ? first : second;
    };
    size_t i = 0;
    if (pair_first_ && count > 0) {
      pair(*pair_first_, sample(bytes[0]));
      pair_first_.reset();
      i = 1;
    }
    // The whole pairs as one run of samples, in the order they come or swapped by pairs.
    const size_t paired = (count - i) / 2 * 2;
    const uint8_t* in = bytes + i;
    size_t k = 0;
#if defined(__SSE2__)
    // Unsigned bytes to signed 16-bit samples: the byte into the high half, its top bit flipped.
    const __m128i mask = _mm_set1_epi16(speaker_on ? int16_t(0xFF00) : 0);
    const __m128i flip = _mm_set1_epi16(speaker_on ? int16_t(0x8000) : 0);
    auto samples = [&](__m128i doubled) {
      const __m128i converted = _mm_xor_si128(_mm_and_si128(doubled, mask), flip);
      if (!first_right) return converted;
      const __m128i low_swapped = _mm_shufflelo_epi16(converted, _MM_SHUFFLE(2, 3, 0, 1));
      return _mm_shufflehi_epi16(low_swapped, _MM_SHUFFLE(2, 3, 0, 1));
    };
    for (; k + 16 <= paired; k += 16) {
      const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k), samples(_mm_unpacklo_epi8(bytes16, bytes16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k + 8), samples(_mm_unpackhi_epi8(bytes16, bytes16)));
    }
#endif
    for (; k < paired; k += 2) {
      frame[k] = sample(in[first_right ? k + 1 : k]);
      frame[k + 1] = sample(in[first_right ? k : k + 1]);
    }
    frame += paired;
    i += paired;
    if (i < count) pair_first_ = sample(bytes[i]);
  }
  source_.push_frames(run_frames_.data(), size_t(frame - run_frames_.data()) / 2);
}

void SbDsp::raise_interrupt() {
  // The line stays high until the program acknowledges: a second block end meanwhile makes no
  // new edge at the edge-triggered interrupt controller.
  if (irq_pending_) return;
  irq_pending_ = true;
  raise_irq_();
}

void SbDsp::follow_missed_frames(Time first_sample) {
  // Samples that passed without a byte left a gap in the frames: the next one plays at its time.
  if (!frames_missed_) return;
  frames_missed_ = false;
  source_.play_from(first_sample);
}

void SbDsp::set_source_rate() {
  const int64_t divisor = (TIME_CONSTANT_BASE - time_constant_) * (stereo() ? 2 : 1);
  source_.set_rate(sample_rate_hz(), TIME_CONSTANT_CLOCK_HZ, divisor);
}

int SbDsp::sample_rate_hz() const {
  int divisor = TIME_CONSTANT_BASE - time_constant_;
  int byte_rate = int((TIME_CONSTANT_CLOCK_HZ + divisor / 2) / divisor);
  return stereo() ? byte_rate / 2 : byte_rate;
}

}  // namespace machine
