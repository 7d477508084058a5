#include "machine/pc_speaker.h"

#include <algorithm>

namespace machine {

namespace {
constexpr int SPEAKER_COUNTER = 2;
constexpr int OVERSAMPLING = 4;
// The cone: a small speaker passes little above a few kilohertz, which also keeps the carrier
// of pulse-width playback (one pulse per sample, above 15 kHz) out of the audio.
constexpr double CONE_CUTOFF_HZ = 7000;
// Square waves faster than this many timer clocks per period are taken at their mean level.
constexpr uint32_t SHORTEST_FOLLOWED_PERIOD = 8;
constexpr Time FLUSH_INTERVAL = MILLISECOND;

// The first moment at which `clocks` timer clocks have passed since a load: the counter's
// output is a function of whole clocks passed (as the timer computes it).
Time clock_start(int64_t clocks) {
  return Time(((__int128)clocks * PICOSECONDS_PER_SECOND + PIT_CLOCK_HZ - 1) / PIT_CLOCK_HZ);
}

AnalogOutput::Settings speaker_settings() {
  AnalogOutput::Settings settings;
  settings.rate_hz = AudioMixer::OUTPUT_RATE_HZ * OVERSAMPLING;
  settings.low_pass_hz = CONE_CUTOFF_HZ;
  return settings;
}
}  // namespace

PcSpeaker::PcSpeaker(Clock& clock, AudioMixer& mixer, Pit& pit, SystemControl& system_control)
    : clock_(clock), pit_(pit), system_control_(system_control), output_(mixer, speaker_settings()) {
  signal_ = current_signal();
  pit_.on_counter2_change = [this] { changed(); };
  system_control_.on_speaker_change = [this] { changed(); };
}

PcSpeaker::~PcSpeaker() {
  pit_.on_counter2_change = nullptr;
  system_control_.on_speaker_change = nullptr;
}

PcSpeaker::Signal PcSpeaker::current_signal() const {
  Signal signal;
  if (!system_control_.speaker_enabled()) return signal;  // the cone rests
  if (!pit_.counting(SPEAKER_COUNTER)) {
    signal.high = pit_.output(SPEAKER_COUNTER);
    return signal;
  }
  signal.origin = pit_.count_origin(SPEAKER_COUNTER);
  signal.count = pit_.reload(SPEAKER_COUNTER);
  signal.mode = pit_.mode(SPEAKER_COUNTER);
  if (signal.mode == 0) {
    signal.shape = Shape::OneShot;
  } else if (!system_control_.gate2()) {
    signal.high = true;  // a low gate holds the output of the periodic modes high
  } else {
    signal.shape = Shape::Periodic;
  }
  return signal;
}

void PcSpeaker::changed() {
  Time now = clock_.now();
  if (output_.dormant()) {
    // Asleep, the signal held still: constant, or a one-shot that has long risen.
    output_.wake(now, level(signal_.shape == Shape::OneShot || signal_.high));
    cursor_ = now;
  }
  advance(now);
  signal_ = current_signal();
  schedule_flush();
}

void PcSpeaker::advance(Time until) {
  while (cursor_ < until) {
    switch (signal_.shape) {
      case Shape::Constant:
        output_.hold(until, level(signal_.high));
        cursor_ = until;
        break;
      case Shape::OneShot: {
        // Low from the load until count + 1 clocks have passed, then high for good.
        Time rises = signal_.origin + clock_start(int64_t(signal_.count) + 1);
        Time end = cursor_ < rises ? std::min(until, rises) : until;
        output_.hold(end, level(cursor_ >= rises));
        cursor_ = end;
        break;
      }
      case Shape::Periodic: {
        int64_t n = signal_.count;
        // Mode 2 is low for the last clock of each period; the square wave high for its first half.
        int64_t high_clocks = signal_.mode == 2 ? n - 1 : (n + 1) / 2;
        if (n < SHORTEST_FOLLOWED_PERIOD) {
          output_.hold(until, 2.0 * double(high_clocks) / double(n) - 1.0);
          cursor_ = until;
          break;
        }
        int64_t elapsed = time_to_ticks(cursor_ - signal_.origin, PIT_CLOCK_HZ);
        int64_t phase = elapsed % n;
        bool high = phase < high_clocks;
        int64_t next_edge = elapsed - phase + (high ? high_clocks : n);
        Time end = std::min(until, signal_.origin + clock_start(next_edge));
        output_.hold(end, level(high));
        cursor_ = end;
        break;
      }
    }
  }
}

bool PcSpeaker::holds_still(Time at) const {
  switch (signal_.shape) {
    case Shape::Constant: return true;
    case Shape::OneShot: return at >= signal_.origin + clock_start(int64_t(signal_.count) + 1);
    default: return false;
  }
}

void PcSpeaker::schedule_flush() {
  if (!flush_event_.pending()) flush_event_.schedule(clock_.now() + FLUSH_INTERVAL);
}

void PcSpeaker::flush() {
  Time now = clock_.now();
  advance(now);
  if (holds_still(now) && output_.settled())
    output_.sleep();
  else
    schedule_flush();
}

}  // namespace machine
