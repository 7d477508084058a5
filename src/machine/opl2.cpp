/*
 * Turns register writes at the chip's two ports into FM sound, rendered lazily. A write first runs
 * catch_up(), so samples already due are computed under the old settings, and only then changes
 * operators, channels or timers. render_sample() feeds each sounding channel's modulator into its
 * carrier, or adds the two, and every operator call also advances that operator's phase and
 * envelope. While the output is awake, a flush event repeats to keep it up to date. Once all
 * envelopes are off and the output has settled it sleeps, until a write that leaves an operator
 * sounding wakes it and realigns the sample counter.
 */
#include "machine/opl2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace machine {

namespace {

// The sample rate is kept as a fraction because 3,579,545 / 72 is about 49,715.9 Hz, not a whole
// number.
constexpr int64_t SAMPLE_RATE_NUMERATOR = Opl2::MASTER_CLOCK_HZ;
constexpr int64_t SAMPLE_RATE_DENOMINATOR = Opl2::CLOCKS_PER_SAMPLE;
constexpr double SAMPLE_RATE_HZ = double(SAMPLE_RATE_NUMERATOR) / double(SAMPLE_RATE_DENOMINATOR);

// Register groups.
constexpr uint8_t REG_TEST = 0x01;
constexpr uint8_t REG_TIMER1 = 0x02;
constexpr uint8_t REG_TIMER2 = 0x03;
constexpr uint8_t REG_TIMER_CONTROL = 0x04;
constexpr uint8_t GROUP_OPERATOR_FIRST = 0x20;  // 20h, 40h, 60h, 80h; E0h waveform
constexpr uint8_t GROUP_FREQUENCY_LOW = 0xA0;
constexpr uint8_t GROUP_KEY_BLOCK = 0xB0;
constexpr uint8_t GROUP_FEEDBACK = 0xC0;
constexpr uint8_t GROUP_WAVEFORM = 0xE0;

constexpr uint8_t TEST_WAVEFORM_SELECT = 0x20;
constexpr uint8_t TIMER_RESET_FLAGS = 0x80;
constexpr uint8_t TIMER1_MASK = 0x40;
constexpr uint8_t TIMER2_MASK = 0x20;
constexpr uint8_t TIMER1_START = 0x01;
constexpr uint8_t TIMER2_START = 0x02;
constexpr uint8_t STATUS_ANY = 0x80;
constexpr uint8_t STATUS_TIMER1 = 0x40;
constexpr uint8_t STATUS_TIMER2 = 0x20;
// The low bits of an OPL2's status read as 110b.
constexpr uint8_t STATUS_CHIP_BITS = 0x06;

constexpr uint8_t KEY_ON = 0x20;

// Multipliers are stored doubled so that entry 0, a factor of one half, stays an integer;
// operator_output() divides by two again.
constexpr uint8_t MULTIPLIER_X2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
constexpr double DB_PER_TOTAL_LEVEL = 0.75;
constexpr double DB_PER_SUSTAIN_LEVEL = 3.0;
// Both the floor of every envelope and the point where an operator counts as off.
constexpr double SILENT_DB = 96.0;
// Time from silence to full level for attack rates 1..15, and for a full 96 dB fall at decay
// and release rate 15; every step down in rate doubles the time.
constexpr double ATTACK_MS[16] = {0,    2984, 1492, 746,  373,  186,  93,   46.5,
                                  23.5, 11.6, 5.87, 2.92, 1.47, 0.80, 0.42, 0.20};
constexpr double FASTEST_FALL_MS = 2.4;

// Phase units of the sine: 1,024 per cycle; the accumulator keeps ten more bits.
constexpr int SINE_STEPS = 1024;
// 1,024 steps with ten fraction bits make the 2^20 units of Operator::phase; the mask in
// operator_output() must agree with this.
constexpr int PHASE_FRACTION_BITS = 10;
// Modulation: a modulator at its peak shifts the carrier by two cycles.
constexpr double MODULATION_UNITS_AT_PEAK = 2048;
// One operator at its peak, as a part of the chip's full-scale output.
constexpr double OPERATOR_PEAK = 4096.0 / 32768.0;
// The amplitude table is indexed by attenuation x 64: 6 dB is entry 384, about 0.501. It has 6,144
// entries, so an attenuation must be below 96 dB before it is looked up.
constexpr int ATTENUATION_STEPS_PER_DB = 64;
constexpr int ATTENUATION_TABLE_SIZE = int(SILENT_DB) * ATTENUATION_STEPS_PER_DB;

constexpr Time FLUSH_INTERVAL = MILLISECOND;

struct Tables {
  std::array<double, SINE_STEPS> sine;
  std::array<double, ATTENUATION_TABLE_SIZE> amplitude;
  Tables() {
    // The sine is sampled between its steps: entry 0 is sin(pi / 1024), not zero.
    for (int i = 0; i < SINE_STEPS; ++i) sine[size_t(i)] = std::sin((2 * i + 1) * std::numbers::pi / SINE_STEPS);
    for (int i = 0; i < ATTENUATION_TABLE_SIZE; ++i)
      amplitude[size_t(i)] = std::pow(10.0, -double(i) / ATTENUATION_STEPS_PER_DB / 20.0);
  }
};
const Tables& tables() {
  // Built on the first call and shared by every chip after that.
  static const Tables t;
  return t;
}

// `index` must already be wrapped to 0..1023, as operator_output() does; there is no check here.
double waveform_value(uint8_t waveform, uint32_t index) {
  double s = tables().sine[index];
  switch (waveform) {
    case 1:  // half sine
      return s > 0 ? s : 0;
    case 2:  // absolute sine
      return std::abs(s);
    case 3:  // the rising quarters of the absolute sine
      return (index & (SINE_STEPS / 2 - 1)) < SINE_STEPS / 4 ? std::abs(s) : 0;
    default: return s;
  }
}

double fall_db_per_sample(uint8_t rate) {
  if (rate == 0) return 0;
  double ms = FASTEST_FALL_MS * double(1 << (15 - rate));
  return SILENT_DB / (ms * SAMPLE_RATE_HZ / 1000.0);
}

double attack_db_per_sample(uint8_t rate) {
  // Entry 0 of the table is 0 ms and would divide by zero.
  if (rate == 0) return 0;
  return SILENT_DB / (ATTACK_MS[rate] * SAMPLE_RATE_HZ / 1000.0);
}

// Operator register offsets 00h..15h: three groups of eight, six slots used in each. Slot k of a
// group belongs to channel 3 x group + k mod 3, as its modulator (k < 3) or carrier.
bool operator_slot(uint8_t offset, uint8_t& channel, uint8_t& which) {
  // Offset 0Bh, for example, is group 1, k = 3: the carrier of channel 3. Offsets such as 06h and
  // 16h have k above 5 and belong to no operator.
  uint8_t group = offset >> 3, k = offset & 7;
  if (group > 2 || k > 5) return false;
  channel = uint8_t(group * 3 + k % 3);
  which = k / 3;
  return true;
}

AnalogOutput::Settings chip_output_settings() {
  AnalogOutput::Settings settings;
  settings.gain = 1.0;  // levels are already in full-scale units
  return settings;
}

}  // namespace

Opl2::Opl2(Clock& clock, PortBus& bus, AudioMixer& mixer) : clock_(clock), output_(mixer, chip_output_settings()) {
  // The selected index stays in force until the index port is written again, so repeated data
  // writes reach the same register. Only the index port reads back as the status; the data port
  // reads FFh.
  ports_ = bus.claim(
      INDEX_PORT, DATA_PORT, [this](uint16_t port) -> uint8_t { return port == INDEX_PORT ? status() : 0xFF; },
      [this](uint16_t port, uint8_t value) {
        if (port == INDEX_PORT)
          index_ = value;
        else
          write_register(index_, value);
      });
}

uint8_t Opl2::status() const {
  // With neither timer expired the status is 06h; timer 1 alone gives C6h, since the top bit is
  // set whenever either flag is.
  uint8_t flags = uint8_t((timers_[0].expired ? STATUS_TIMER1 : 0) | (timers_[1].expired ? STATUS_TIMER2 : 0));
  return uint8_t((flags ? STATUS_ANY : 0) | flags | STATUS_CHIP_BITS);
}

Time Opl2::sample_time(int64_t index) const {
  // Computing each time from the sample's number, not by adding a rounded period, keeps rounding
  // errors from piling up.
  return ticks_to_time(index, SAMPLE_RATE_NUMERATOR, SAMPLE_RATE_DENOMINATOR);
}

void Opl2::write_register(uint8_t index, uint8_t value) {
  // This must come before any change of state: samples up to now belong to the old register
  // values.
  catch_up();
  registers_[index] = value;
  if (index == REG_TEST) {
    waveform_select_ = value & TEST_WAVEFORM_SELECT;
  } else if (index == REG_TIMER1 || index == REG_TIMER2) {
    timers_[index - REG_TIMER1].preset = value;
  } else if (index == REG_TIMER_CONTROL) {
    write_timer_control(value);
  } else if (index >= GROUP_OPERATOR_FIRST && index < GROUP_FREQUENCY_LOW) {
    // The upper three bits choose the parameter and the lower five the operator: 63h is group 60h,
    // offset 03h, the carrier of channel 0.
    write_operator(index & 0xE0, index & 0x1F, value);
  } else if (index >= GROUP_WAVEFORM) {
    write_operator(GROUP_WAVEFORM, index & 0x1F, value);
  } else if ((index & 0xF0) == GROUP_FREQUENCY_LOW && (index & 0x0F) < CHANNELS) {
    Channel& channel = channels_[index & 0x0F];
    // The ten-bit frequency number is split over two registers, so each write keeps the bits that
    // the other one holds.
    channel.frequency_number = uint16_t((channel.frequency_number & 0x300) | value);
  } else if ((index & 0xF0) == GROUP_KEY_BLOCK && (index & 0x0F) < CHANNELS) {
    Channel& channel = channels_[index & 0x0F];
    channel.frequency_number = uint16_t((channel.frequency_number & 0xFF) | ((value & 0x03) << 8));
    channel.block = (value >> 2) & 0x07;
    // Frequency and block are set before the key, so a new note starts at its new pitch.
    key(channel, value & KEY_ON);
  } else if ((index & 0xF0) == GROUP_FEEDBACK && (index & 0x0F) < CHANNELS) {
    Channel& channel = channels_[index & 0x0F];
    channel.feedback = (value >> 1) & 0x07;
    channel.additive = value & 0x01;
  }
  // catch_up() does nothing while the output is dormant, so next_sample_ has gone stale by now.
  // Moving it just past the present keeps the next catch_up() from rendering the whole silent gap.
  if (!silent() && output_.dormant()) {
    output_.wake(clock_.now(), last_output_);
    next_sample_ = time_to_ticks(clock_.now(), SAMPLE_RATE_NUMERATOR, SAMPLE_RATE_DENOMINATOR) + 1;
  }
  if (!output_.dormant()) schedule_flush();
}

void Opl2::write_operator(uint8_t group, uint8_t offset, uint8_t value) {
  uint8_t c, which;
  if (!operator_slot(offset, c, which)) return;
  Operator& op = channels_[c].op[which];
  switch (group) {
    case 0x20:
      op.multiplier_x2 = MULTIPLIER_X2[value & 0x0F];
      // The envelope type matters in the sustain stage only, so a change there takes effect from
      // the next sample.
      op.sustained = value & 0x20;
      break;
    case 0x40: op.total_level = value & 0x3F; break;
    case 0x60:
      op.attack = value >> 4;
      op.decay = value & 0x0F;
      break;
    case 0x80:
      op.sustain_level = value >> 4;
      op.release = value & 0x0F;
      break;
    // The choice is stored even while waveform selection is disabled; operator_output() uses the
    // plain sine until it is enabled.
    case GROUP_WAVEFORM: op.waveform = value & 0x03; break;
    default: break;
  }
}

void Opl2::key(Channel& channel, bool on) {
  // Rewriting the register with the key bit unchanged, as a pitch bend does, must not restart the
  // note.
  if (on == channel.keyed) return;
  channel.keyed = on;
  for (Operator& op : channel.op) {
    if (on) {
      op.phase = 0;  // a key-on restarts the wave from its beginning
      // An operator still sounding attacks from its present level instead, which avoids a jump to
      // silence.
      if (op.envelope == Envelope::Off) op.attenuation_db = SILENT_DB;
      op.envelope = Envelope::Attack;
    } else if (op.envelope != Envelope::Off) {
      op.envelope = Envelope::Release;
    }
  }
}

void Opl2::write_timer_control(uint8_t value) {
  // With the reset bit set, the other bits are ignored: masks and running states stay as they
  // were.
  if (value & TIMER_RESET_FLAGS) {
    timers_[0].expired = timers_[1].expired = false;
    return;
  }
  const uint8_t masks[2] = {TIMER1_MASK, TIMER2_MASK};
  const uint8_t starts[2] = {TIMER1_START, TIMER2_START};
  for (int i = 0; i < 2; ++i) {
    // A value of 21h starts timer 1 unmasked, and stops and masks timer 2.
    timers_[i].masked = value & masks[i];
    timers_[i].set_running(value & starts[i]);
  }
}

void Opl2::step_envelope(Operator& op) {
  double sustain_db = op.sustain_level * DB_PER_SUSTAIN_LEVEL;
  switch (op.envelope) {
    case Envelope::Attack:
      // Attack rate 0 never rises: the operator stays in this stage at its present level until the
      // key is released or the rate changes.
      if (op.attack == 0) break;
      op.attenuation_db -= attack_db_per_sample(op.attack);
      if (op.attenuation_db <= 0) {
        op.attenuation_db = 0;
        op.envelope = Envelope::Decay;
      }
      break;
    case Envelope::Decay:
      op.attenuation_db += fall_db_per_sample(op.decay);
      // Clamping stops a large step from overshooting. Sustain level 4 is 12 dB; level 0 ends the
      // decay on its first step.
      if (op.attenuation_db >= sustain_db) {
        op.attenuation_db = sustain_db;
        op.envelope = Envelope::Sustain;
      }
      break;
    case Envelope::Sustain:
      // A percussive envelope goes on falling at the release rate while the key is held.
      if (!op.sustained) op.attenuation_db += fall_db_per_sample(op.release);
      break;
    case Envelope::Release: op.attenuation_db += fall_db_per_sample(op.release); break;
    case Envelope::Off: break;
  }
  // Attack is exempt because a fresh note begins at exactly 96 dB and would otherwise be switched
  // off at once.
  if (op.attenuation_db >= SILENT_DB && op.envelope != Envelope::Attack) {
    op.attenuation_db = SILENT_DB;
    op.envelope = Envelope::Off;
  }
}

double Opl2::operator_output(Operator& op, const Channel& channel, int32_t modulation_units) {
  // The pitch is step x sample rate / 2^20: frequency number 580, block 4 and multiplier 1 give a
  // step of 9,280, about 440 Hz.
  uint32_t step = (uint32_t(channel.frequency_number) << channel.block) * op.multiplier_x2 / 2;
  // Modulation can be negative; the unsigned conversion and the mask wrap it, so -1 becomes step
  // 1,023.
  uint32_t index = uint32_t((int32_t(op.phase >> PHASE_FRACTION_BITS) + modulation_units)) & (SINE_STEPS - 1);
  op.phase = (op.phase + step) & ((1u << 20) - 1);
  // Taken before the envelope steps, so this sample uses the level reached by the previous one.
  // The total level is added here only and never alters the envelope itself.
  double attenuation = op.attenuation_db + op.total_level * DB_PER_TOTAL_LEVEL;
  step_envelope(op);
  // This check also keeps the table index below in range.
  if (op.envelope == Envelope::Off || attenuation >= SILENT_DB) return op.out = 0;
  double amplitude = tables().amplitude[size_t(attenuation * ATTENUATION_STEPS_PER_DB)];
  return op.out = waveform_value(waveform_select_ ? op.waveform : 0, index) * amplitude;
}

double Opl2::render_sample() {
  double sum = 0;
  for (Channel& channel : channels_) {
    // A channel with both operators off costs nothing, and its phases stand still.
    if (channel.op[0].envelope == Envelope::Off && channel.op[1].envelope == Envelope::Off) continue;
    int32_t feedback = 0;
    // The sum of the last two modulator outputs is scaled by 2^(feedback + 3): at setting 7 two
    // peaks give 2 x 1,024 = 2,048 units, two cycles; at setting 1 they give 32, a thirty-second
    // of a cycle.
    if (channel.feedback != 0)
      feedback =
          int32_t((channel.feedback_history[0] + channel.feedback_history[1]) * double(1 << (channel.feedback + 3)));
    double modulator = operator_output(channel.op[0], channel, feedback);
    channel.feedback_history[1] = channel.feedback_history[0];
    channel.feedback_history[0] = modulator;
    // In the additive case both operators are heard; otherwise the modulator only shifts the
    // carrier's phase.
    if (channel.additive) {
      sum += modulator + operator_output(channel.op[1], channel, 0);
    } else {
      sum += operator_output(channel.op[1], channel, int32_t(std::lround(modulator * MODULATION_UNITS_AT_PEAK)));
    }
  }
  return sum * OPERATOR_PEAK;
}

bool Opl2::silent() const {
  for (const Channel& channel : channels_)
    for (const Operator& op : channel.op)
      if (op.envelope != Envelope::Off) return false;
  return true;
}

void Opl2::catch_up() {
  if (output_.dormant()) return;
  Time now = clock_.now();
  // The chip's converter holds each sample until the next.
  for (Time t = sample_time(next_sample_); t <= now; t = sample_time(++next_sample_)) {
    output_.hold(t, last_output_);
    last_output_ = render_sample();
  }
  output_.hold(now, last_output_);
}

void Opl2::schedule_flush() {
  // One pending event is enough: further writes neither add a second nor push the first one back.
  if (!flush_event_.pending()) flush_event_.schedule(clock_.now() + FLUSH_INTERVAL);
}

void Opl2::flush() {
  catch_up();
  // An operator in any envelope stage, even an inaudible one, keeps the flushes coming.
  if (silent() && output_.settled())
    output_.sleep();
  else
    schedule_flush();
}

}  // namespace machine
