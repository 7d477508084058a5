#include "machine/sb_dsp.h"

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
      source_(audio.add_source(TIME_CONSTANT_CLOCK_HZ / TIME_CONSTANT_BASE)),
      config_(config),
      dma_channel_(config.dma_channel & (Dma8237::CHANNELS - 1)),
      raise_irq_(std::move(raise_irq)) {
  uint16_t base = config_.base_port;
  reset_port_ = bus.claim(
      uint16_t(base + RESET_PORT), uint16_t(base + RESET_PORT), [](uint16_t) -> uint8_t { return 0xFF; },
      [this](uint16_t, uint8_t value) { write_reset(value); });
  data_ports_ = bus.claim(
      uint16_t(base + READ_DATA_PORT), uint16_t(base + READ_STATUS_PORT),
      [this, base](uint16_t port) { return read_port(uint16_t(port - base)); },
      [this, base](uint16_t port, uint8_t value) { write_port(uint16_t(port - base), value); });
  if (config_.model == SoundBlasterModel::Pro) {
    mixer_ = std::make_unique<SbProMixer>(bus, base);
    // Writing the output control register puts the stereo byte order back to its start.
    mixer_->on_output_control_write = [this] {
      pair_first_.reset();
      source_.set_rate(sample_rate_hz());
    };
  }
  dma_.connect(dma_channel_, [this](uint8_t byte, bool) { receive(byte); });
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
      source_.set_rate(sample_rate_hz());
      if (playing() && !paused_) restart_sample_clock();
      break;
    case Command::PauseDma:
      paused_ = true;
      sample_event_.cancel();
      break;
    case Command::ContinueDma:
      if (paused_ && playing()) {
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
  source_.set_rate(sample_rate_hz());
  restart_sample_clock();
  // The DSP asks for its first byte at once and plays it at the first sample time. A byte it
  // already holds (fetched for a transfer that was replaced) is played first.
  if (!next_byte_ && !byte_requested_) request_byte();
}

void SbDsp::stop_transfer() {
  transfer_ = Transfer::Idle;
  sample_event_.cancel();
  if (byte_requested_) dma_.withdraw_request(dma_channel_);
  byte_requested_ = false;
  next_byte_.reset();
}

void SbDsp::restart_sample_clock() {
  sample_event_.cancel();
  sample_origin_ = clock_.now();
  samples_since_origin_ = 0;
  schedule_sample();
}

void SbDsp::schedule_sample() {
  // Sample n falls at an exact time from the origin, so the rate does not drift.
  Time when = sample_origin_ +
              ticks_to_time(samples_since_origin_ + 1, TIME_CONSTANT_CLOCK_HZ, TIME_CONSTANT_BASE - time_constant_);
  sample_event_.schedule(when);
}

void SbDsp::sample_due() {
  ++samples_since_origin_;
  play_sample();
  if (playing() && !paused_) schedule_sample();
}

void SbDsp::play_sample() {
  if (!next_byte_) {
    // The channel is masked or not yet programmed: the DSP waits for its byte, the output holds.
    if (!byte_requested_) request_byte();
    return;
  }
  uint8_t byte = *next_byte_;
  next_byte_.reset();
  output(byte);
  ++bytes_played_;
  if (on_play) on_play(byte);
  if (--bytes_left_ == 0) {
    raise_interrupt();
    if (transfer_ == Transfer::AutoInit) {
      bytes_left_ = block_length_;
    } else {
      transfer_ = Transfer::Idle;
      high_speed_ = false;
      return;
    }
  }
  request_byte();
}

void SbDsp::request_byte() {
  byte_requested_ = true;
  dma_.request(dma_channel_);  // may deliver at once
}

void SbDsp::receive(uint8_t byte) {
  byte_requested_ = false;
  next_byte_ = byte;
}

void SbDsp::output(uint8_t byte) {
  int16_t sample = speaker_on_ ? to_signed_16(byte) : 0;
  if (!stereo()) {
    source_.push(sample, sample);
    return;
  }
  if (!pair_first_) {
    pair_first_ = sample;
    return;
  }
  int16_t first = *pair_first_;
  pair_first_.reset();
  if (config_.stereo_first_byte_right)
    source_.push(sample, first);
  else
    source_.push(first, sample);
}

void SbDsp::raise_interrupt() {
  // The line stays high until the program acknowledges: a second block end meanwhile makes no
  // new edge at the edge-triggered interrupt controller.
  if (irq_pending_) return;
  irq_pending_ = true;
  raise_irq_();
}

int SbDsp::sample_rate_hz() const {
  int divisor = TIME_CONSTANT_BASE - time_constant_;
  int byte_rate = int((TIME_CONSTANT_CLOCK_HZ + divisor / 2) / divisor);
  return stereo() ? byte_rate / 2 : byte_rate;
}

}  // namespace machine
