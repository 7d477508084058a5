// The Sound Blaster's DSP at base+6 (reset), +0Ah (read data), +0Ch (write command/data, and
// write-buffer status on read) and +0Eh (read-buffer status; reading it acknowledges the 8-bit
// DMA interrupt). It plays 8-bit unsigned samples that it takes from its DMA channel one byte at a
// time, at the rate of its time constant, and raises its interrupt line at the end of each block.
// The Pro model adds the mixer chip, whose register 0Eh switches the output to stereo.
//
// The DSP plays in batches: the bytes due since it was last looked at are fetched and played in
// one go, at their own sample times, whenever someone looks (a port of the card, of the DMA
// controller or of the mixer chip, the host mixer taking sound, a question from a test). Only the
// end of a block is an event, for its interrupt.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "machine/audio_mixer.h"
#include "machine/clock.h"
#include "machine/dma8237.h"
#include "machine/port_bus.h"
#include "machine/sbpro_mixer.h"
#include "machine/sound_blaster_config.h"

namespace machine {

class SbDsp {
 public:
  static constexpr uint8_t RESET_ANSWER = 0xAA;
  // Time from the end of a reset pulse to the answer in the read buffer.
  static constexpr Time RESET_ANSWER_DELAY = 20 * MICROSECOND;

  enum class Command : uint8_t {
    DirectOutput = 0x10,
    SingleCycleOutput = 0x14,  // + length - 1, low and high byte
    AutoInitOutput = 0x1C,     // block length from 48h
    TimeConstant = 0x40,       // + time constant: byte rate = 1,000,000 / (256 - tc)
    BlockLength = 0x48,        // + length - 1, low and high byte
    HighSpeedAutoInit = 0x90,  // block length from 48h; no command is taken until a reset
    HighSpeedSingleCycle = 0x91,
    PauseDma = 0xD0,
    SpeakerOn = 0xD1,
    SpeakerOff = 0xD3,
    ContinueDma = 0xD4,
    ExitAutoInit = 0xDA,
    Version = 0xE1,
    RaiseInterrupt = 0xF2,
  };

  // `raise_irq` makes an edge on the card's interrupt line.
  SbDsp(Clock& clock, PortBus& bus, Dma8237& dma, AudioMixer& audio, const SoundBlasterConfig& config,
        std::function<void()> raise_irq);
  ~SbDsp();
  SbDsp(const SbDsp&) = delete;
  SbDsp& operator=(const SbDsp&) = delete;

  // Plays every sample due by now. Inside an event, the samples due at this very moment are
  // left for later: their own event, as the DSP once had one per sample, would have come after
  // it in the queue.
  void catch_up();

  // State, for tests and the curious; what changes as the DSP plays is brought up to the present.
  bool speaker_on() const { return speaker_on_; }
  uint8_t time_constant() const { return time_constant_; }
  bool playing() {
    catch_up();
    return transferring();
  }
  bool auto_initialised() {
    catch_up();
    return transfer_ == Transfer::AutoInit;
  }
  bool high_speed() {
    catch_up();
    return high_speed_;
  }
  bool stereo() const { return mixer_ && mixer_->stereo(); }
  bool interrupt_pending() {
    catch_up();
    return irq_pending_;
  }
  uint64_t bytes_played() {
    catch_up();
    return bytes_played_;
  }
  const SbProMixer* mixer() const { return mixer_.get(); }
  // Called with every complete command before the DSP acts on it, parameter bytes included (a
  // trace for tests and debugging).
  std::function<void(uint8_t command, uint8_t parameter1, uint8_t parameter2)> on_command;
  // Called with every byte the DSP plays and the time it plays at, in order (a tap for tests and
  // debugging; it comes when the DSP catches up, after that time).
  std::function<void(uint8_t byte, Time at)> on_play;

 private:
  enum class Transfer { Idle, SingleCycle, AutoInit };

  uint8_t read_port(uint16_t offset);
  static Time status_steady_until(uint16_t offset);
  void write_port(uint16_t offset, uint8_t value);
  void write_reset(uint8_t value);
  void reset();
  void write_command_byte(uint8_t value);
  void execute(uint8_t command);
  void start_transfer(Transfer kind, uint32_t length, bool high_speed);
  void stop_transfer();
  bool transferring() const { return transfer_ != Transfer::Idle; }
  bool sample_clock_running() const { return transferring() && !paused_; }
  void restart_sample_clock();
  Time sample_time(int64_t n) const;
  void play_to_now();
  void play_due(Time limit, bool including_limit);
  void schedule_block_end();
  void block_end_due();
  void play_sample();
  // `count` samples in a row from the one after the last played, each with its byte: at most the
  // rest of the block, and no one looks in between.
  void play_run(uint32_t count);
  void end_block();
  void answer_reset();
  void receive(uint8_t byte);
  void output(uint8_t byte);
  void output_run(const uint8_t* bytes, size_t count);
  void request_byte();
  void raise_interrupt();
  int sample_rate_hz() const;
  // Tells the host mixer the rate of the frames, exactly.
  void set_source_rate();
  void follow_missed_frames(Time first_sample);

  Clock& clock_;
  Dma8237& dma_;
  AudioMixer& audio_;
  AudioMixer::Source& source_;
  const SoundBlasterConfig config_;
  const int dma_channel_;
  std::function<void()> raise_irq_;
  std::unique_ptr<SbProMixer> mixer_;

  // Commands.
  std::deque<uint8_t> read_buffer_;
  uint8_t last_read_ = 0;
  bool in_reset_ = false;
  uint8_t command_ = 0;
  int parameters_expected_ = 0;
  uint8_t parameters_[2] = {0, 0};
  int parameters_received_ = 0;

  // Playback.
  bool speaker_on_ = false;
  uint8_t time_constant_ = 0;      // 0: 3,906 bytes/s, as after power-on
  uint32_t block_length_ = 0x800;  // the DSP's one length register, loaded by 48h and 14h
  Transfer transfer_ = Transfer::Idle;
  bool high_speed_ = false;
  bool paused_ = false;
  uint32_t bytes_left_ = 0;           // of the current block
  std::optional<uint8_t> next_byte_;  // fetched from DMA, played at the next sample time
  bool byte_requested_ = false;
  Time sample_origin_ = 0;
  int64_t samples_since_origin_ = 0;  // played (or passed without a byte) since the origin
  bool catching_up_ = false;
  bool frames_missed_ = false;  // samples passed without a byte since the last frame pushed
  // The sample whose block end has raised the interrupt ahead of its playing.
  int64_t block_end_raised_ = -1;
  Clock::Event block_end_{clock_, Clock::call<&SbDsp::block_end_due>, this};
  bool irq_pending_ = false;
  uint64_t bytes_played_ = 0;

  // Stereo: the first byte of the pair in progress.
  std::optional<int16_t> pair_first_;
  // Scratch for a run of samples: its bytes and the frames they make.
  std::vector<uint8_t> run_bytes_;
  std::vector<int16_t> run_frames_;

  Clock::Event reset_answer_{clock_, Clock::call<&SbDsp::answer_reset>, this};
  PortBus::Claim reset_port_, data_ports_;
};

}  // namespace machine
