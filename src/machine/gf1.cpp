/*
 * Emulates a wavetable sound card: register writes through its ports set up voices that play
 * samples from the card's own memory, with timers and an interrupt line. Rendering is lazy: each
 * port access first produces the output frames due by the current clock time, then reads or
 * changes state, so a change affects only later frames. A flush event does the same while the
 * program leaves the card alone. Once all active voices have been still for long enough the card
 * goes dormant, and a write that leaves a voice running wakes it. Stepping the voices raises
 * interrupts, which share one status byte and one line with the timers.
 */
#include "machine/gf1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "machine/analog_output.h"
#include "machine/gf1_registers.h"

namespace machine {

namespace {

// Port offsets from the base.
constexpr uint16_t PORT_MIX_CONTROL = 0x000;
constexpr uint16_t PORT_IRQ_STATUS = 0x006;
constexpr uint16_t PORT_TIMER_COMMAND = 0x008;
constexpr uint16_t PORT_TIMER_DATA = 0x009;
constexpr uint16_t PORT_VOICE_SELECT = 0x102;
constexpr uint16_t PORT_REGISTER_SELECT = 0x103;
constexpr uint16_t PORT_DATA_LOW = 0x104;
constexpr uint16_t PORT_DATA_HIGH = 0x105;
constexpr uint16_t PORT_DRAM = 0x107;
constexpr uint16_t LOW_PORTS_LAST = 0x00F;
constexpr uint16_t HIGH_PORTS_FIRST = 0x100;
constexpr uint16_t HIGH_PORTS_LAST = 0x10F;

// Registers. Voice registers are written at 00h..0Dh and read at 80h..8Dh.
namespace reg = gf1_registers;

// Bits shared by the wave control (00h) and volume control (0Dh) registers.
constexpr uint8_t CONTROL_STOPPED = 0x01;
constexpr uint8_t CONTROL_STOP = 0x02;
constexpr uint8_t WAVE_ROLLOVER = 0x04;  // in the volume control: the wave goes on past its end
constexpr uint8_t CONTROL_LOOP = 0x08;
constexpr uint8_t CONTROL_BIDIRECTIONAL = 0x10;
constexpr uint8_t CONTROL_IRQ_ENABLE = 0x20;
constexpr uint8_t CONTROL_BACKWARDS = 0x40;
constexpr uint8_t CONTROL_IRQ_PENDING = 0x80;

// Interrupt status (base+006h) and timer control (45h) bits.
constexpr uint8_t IRQ_TIMER1 = 0x04;
constexpr uint8_t IRQ_TIMER2 = 0x08;
constexpr uint8_t IRQ_WAVE = 0x20;
constexpr uint8_t IRQ_RAMP = 0x40;
constexpr uint8_t IRQ_DMA = 0x80;
constexpr uint8_t TIMER_IRQ_ENABLE[2] = {IRQ_TIMER1, IRQ_TIMER2};

// The AdLib-style timer command: register 04h selected at base+008h, then base+009h.
constexpr uint8_t TIMER_COMMAND_CONTROL = 0x04;
constexpr uint8_t TIMER_CLEAR_FLAGS = 0x80;
constexpr uint8_t TIMER1_MASK = 0x40;
constexpr uint8_t TIMER2_MASK = 0x20;
constexpr uint8_t TIMER1_START = 0x01;
constexpr uint8_t TIMER2_START = 0x02;
constexpr uint8_t ADLIB_ANY = 0x80;
constexpr uint8_t ADLIB_TIMER1 = 0x40;
constexpr uint8_t ADLIB_TIMER2 = 0x20;

// Reset register 4Ch.
constexpr uint8_t RESET_RUN = 0x01;
constexpr uint8_t RESET_DAC_ENABLE = 0x02;
constexpr uint8_t RESET_IRQ_ENABLE = 0x04;
// Mix control (base+000h).
constexpr uint8_t MIX_LINE_OUT_OFF = 0x02;
constexpr uint8_t MIX_LATCHES_ENABLE = 0x08;

constexpr uint8_t NO_VOICE_IRQ = 0xC0;
constexpr uint8_t ACTIVE_VOICES_HIGH_BITS = 0xC0;

// Output period per voice: 1.619695497 microseconds, so frames per second =
// 10^15 / (1,619,695,497 x voices).
constexpr int64_t RATE_NUMERATOR = 1'000'000'000'000'000;
constexpr int64_t PERIOD_PER_VOICE = 1'619'695'497;

constexpr int FRACTION_BITS = 9;  // of addresses and volumes
// A position is 29 bits: a 20-bit byte address above 9 bits of fraction.
constexpr uint32_t POSITION_MASK = (1u << 29) - 1;
constexpr uint32_t ADDRESS_MASK = 0xFFFFF;
constexpr int VOLUME_STEPS = 4096;
constexpr int VOLUME_SHIFT = 4;  // register bits 15-4 are the volume
constexpr int PAN_POSITIONS = 16;
constexpr int PAN_CENTRE = 7;
// The card's sum of voices, scaled so that two voices at full volume and full scale fill the
// 16-bit output.
constexpr double OUTPUT_GAIN = 0.5;
constexpr double SAMPLE_TO_OUTPUT = 256.0;
constexpr Time FLUSH_INTERVAL = MILLISECOND;

struct Tables {
  // Step 4095 has gain 1.0, and step 3839, 256 lower, has 0.5.
  std::array<double, VOLUME_STEPS> gain;
  std::array<double, PAN_POSITIONS> left, right;
  Tables() {
    // 256 volume steps per doubling; the lowest step is silence.
    for (int v = 0; v < VOLUME_STEPS; ++v) gain[size_t(v)] = v == 0 ? 0.0 : std::exp2((v - (VOLUME_STEPS - 1)) / 256.0);
    // Constant power, 7 steps to the left and 8 to the right of the centre.
    for (int p = 0; p < PAN_POSITIONS; ++p) {
      double norm = p < PAN_CENTRE ? double(p - PAN_CENTRE) / PAN_CENTRE : double(p - PAN_CENTRE) / (15 - PAN_CENTRE);
      // The angle runs from 0 to a quarter turn: position 0 is left only, 7 gives both sides about
      // 0.707, and 15 is right only.
      double angle = (norm + 1) * std::numbers::pi / 4;
      left[size_t(p)] = std::cos(angle);
      right[size_t(p)] = std::sin(angle);
    }
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}

// A write cannot set the pending bit, and it drops one already there; only a voice reaching its
// boundary sets it. The stop bit also sets the stopped bit, so 02h is kept as 03h.
uint8_t normalised_control(uint8_t value) {
  value &= uint8_t(~CONTROL_IRQ_PENDING);
  if (value & CONTROL_STOP) value |= CONTROL_STOPPED;
  return value;
}

// The register holds the top 13 of the 29 bits. The low word is kept, so the two halves can be
// written in either order: 0001h over 00001234h gives 00011234h.
uint32_t with_high_word(uint32_t address, uint16_t value) {
  return ((uint32_t(value & 0x1FFF) << 16) | (address & 0xFFFF)) & POSITION_MASK;
}
uint32_t with_low_word(uint32_t address, uint16_t value) { return (address & ~0xFFFFu) | value; }

}  // namespace

// The rate falls as voices are added: 14 voices give about 44100 frames per second, 28 give half
// that.
double Gf1::output_rate_hz(int voices) { return double(RATE_NUMERATOR) / (double(PERIOD_PER_VOICE) * voices); }

Gf1::Gf1(Clock& clock, PortBus& bus, AudioMixer& mixer, uint16_t base_port, std::function<void()> raise_irq,
         uint32_t dram_bytes)
    : clock_(clock),
      mixer_(mixer),
      source_(mixer.add_source(int(std::lround(output_rate_hz(MIN_ACTIVE_VOICES))))),
      raise_irq_(std::move(raise_irq)),
      dram_(dram_bytes) {
  // The source was added with a rounded whole rate; this gives it the exact ratio too, the same
  // one that frame_time() uses, so that the two do not drift apart.
  source_.set_rate(int(std::lround(output_rate_hz(active_voices_))), RATE_NUMERATOR, PERIOD_PER_VOICE * active_voices_);
  // The card starts with its line output off, so output_enabled() stays false until the program
  // clears that bit.
  mix_control_ = MIX_LINE_OUT_OFF | MIX_LATCHES_ENABLE | 0x01;
  // Both port ranges share these handlers, which work on offsets: with a base of 220h, port 322h
  // arrives as 102h.
  auto reader = [this, base_port](uint16_t port) { return read_port(uint16_t(port - base_port)); };
  auto writer = [this, base_port](uint16_t port, uint8_t value) { write_port(uint16_t(port - base_port), value); };
  low_ports_ = bus.claim(base_port, uint16_t(base_port + LOW_PORTS_LAST), reader, writer);
  high_ports_ =
      bus.claim(uint16_t(base_port + HIGH_PORTS_FIRST), uint16_t(base_port + HIGH_PORTS_LAST), reader, writer);
}

Gf1::~Gf1() { mixer_.remove_source(source_); }

// --- Ports and registers ---------------------------------------------------------------------

uint8_t Gf1::read_port(uint16_t offset) {
  // Rendering first brings positions, volumes and interrupt flags up to the present, so a program
  // polling them sees them move.
  catch_up();
  switch (offset) {
    case PORT_IRQ_STATUS: return irq_status_;
    case PORT_TIMER_COMMAND:
      return uint8_t(((timers_[0].expired || timers_[1].expired) ? ADLIB_ANY : 0) |
                     (timers_[0].expired ? ADLIB_TIMER1 : 0) | (timers_[1].expired ? ADLIB_TIMER2 : 0));
    case PORT_VOICE_SELECT: return voice_select_;
    case PORT_REGISTER_SELECT: return register_select_;
    // Each data port reads the register anew, so a register whose read has a side effect, such as
    // the voice interrupt source, is acknowledged through either port.
    case PORT_DATA_LOW: return uint8_t(read_register(register_select_));
    case PORT_DATA_HIGH: return uint8_t(read_register(register_select_) >> 8);
    case PORT_DRAM: return dram(dram_address());
    default: return 0xFF;
  }
}

void Gf1::write_port(uint16_t offset, uint8_t value) {
  // The frames up to now must be rendered with the old settings before the write changes them.
  catch_up();
  switch (offset) {
    case PORT_MIX_CONTROL:
      mix_control_ = value;
      update_irq_line();
      break;
    case PORT_TIMER_COMMAND: adlib_command_ = value; break;
    case PORT_TIMER_DATA:
      if (adlib_command_ == TIMER_COMMAND_CONTROL) write_timer_control(value);
      break;
    // The mask keeps the voice number within the array; it works because the voice count is a
    // power of two.
    case PORT_VOICE_SELECT: voice_select_ = value & (MAX_VOICES - 1); break;
    case PORT_REGISTER_SELECT: register_select_ = value; break;
    // The low byte is only latched here; the write to the high port carries it out. 34h here and
    // then 12h there writes 1234h.
    case PORT_DATA_LOW: data_low_ = value; break;
    case PORT_DATA_HIGH:
      // Eight-bit registers take this byte; sixteen-bit ones take it with the low byte.
      write_register(register_select_, uint16_t((value << 8) | data_low_));
      break;
    case PORT_DRAM:
      // Writes beyond the fitted memory are dropped.
      if (dram_address() < dram_.size()) dram_[dram_address()] = value;
      break;
    default: break;  // the IRQ/DMA latches and MIDI: the card's line is fixed by its configuration
  }
  // Waking skips the frames that passed while dormant: numbering resumes at the first frame after
  // now and the source is told when that one plays. Otherwise catch_up() would render the whole
  // sleep at once.
  if (dormant_ && any_voice_running()) {
    dormant_ = false;
    next_frame_ = frames_due(clock_.now());
    source_.play_from(frame_time(next_frame_));
  }
  if (!dormant_) schedule_flush();
}

uint16_t Gf1::read_register(uint8_t index) {
  const Voice& voice = voices_[voice_select_];
  switch (index) {
    // Eight-bit registers are returned in the high byte, matching where a write expects them;
    // their low byte reads as zero.
    case reg::READ | reg::WAVE_CONTROL: return uint16_t(voice.wave_control << 8);
    case reg::READ | reg::FREQUENCY: return voice.frequency;
    case reg::READ | reg::START_HIGH: return uint16_t(voice.start >> 16);
    case reg::READ | reg::START_LOW: return uint16_t(voice.start);
    case reg::READ | reg::END_HIGH: return uint16_t(voice.end >> 16);
    case reg::READ | reg::END_LOW: return uint16_t(voice.end);
    case reg::READ | reg::RAMP_RATE: return uint16_t(voice.ramp_rate << 8);
    case reg::READ | reg::RAMP_START: return uint16_t(voice.ramp_start << 8);
    case reg::READ | reg::RAMP_END: return uint16_t(voice.ramp_end << 8);
    // The 9 fraction bits that a ramp gathers are left out: a stored volume of 4095 steps reads as
    // FFF0h.
    case reg::READ | reg::VOLUME: return uint16_t((voice.volume >> FRACTION_BITS) << VOLUME_SHIFT);
    case reg::READ | reg::POSITION_HIGH: return uint16_t(voice.position >> 16);
    case reg::READ | reg::POSITION_LOW: return uint16_t(voice.position);
    case reg::READ | reg::PAN: return uint16_t(voice.pan << 8);
    case reg::READ | reg::VOLUME_CONTROL: return uint16_t(voice.volume_control << 8);
    // The register holds the count less one with its top two bits set, so 14 voices read as CDh.
    case reg::READ | reg::ACTIVE_VOICES: return uint16_t(((active_voices_ - 1) | ACTIVE_VOICES_HIGH_BITS) << 8);
    // This read changes state: it takes one voice's interrupt off the pending ones.
    case reg::READ | reg::VOICE_IRQ_SOURCE: return uint16_t(take_voice_irq() << 8);
    case reg::DMA_CONTROL:  // reading it acknowledges a finished DMA transfer
      irq_status_ &= uint8_t(~IRQ_DMA);
      update_irq_line();
      return 0;
    case reg::TIMER_CONTROL: return uint16_t(timer_control_ << 8);
    case reg::SAMPLING_CONTROL: return 0;
    case reg::RESET: return uint16_t(reset_ << 8);
    default: return 0;
  }
}

void Gf1::write_register(uint8_t index, uint16_t value) {
  uint8_t byte = uint8_t(value >> 8);
  // The low indexes belong to the selected voice; the rest are global to the card.
  if (index <= reg::VOLUME_CONTROL) {
    write_voice_register(voices_[voice_select_], index, value);
    return;
  }
  switch (index) {
    // The top bits are masked off and one is added, so CDh asks for 14 voices; set_active_voices()
    // then clamps the count.
    case reg::ACTIVE_VOICES: set_active_voices((byte & (MAX_VOICES - 1)) + 1); break;
    case reg::DRAM_ADDRESS_LOW: dram_address_low_ = value; break;
    case reg::DRAM_ADDRESS_HIGH: dram_address_high_ = byte; break;
    case reg::TIMER_CONTROL:
      timer_control_ = byte;
      // Disabling a timer's interrupt also clears its pending flag.
      for (uint8_t bit : TIMER_IRQ_ENABLE)
        if (!(byte & bit)) irq_status_ &= uint8_t(~bit);
      update_irq_line();
      break;
    case reg::TIMER1_COUNT: timers_[0].preset = byte; break;
    case reg::TIMER2_COUNT: timers_[1].preset = byte; break;
    case reg::RESET: set_reset(byte); break;
    default: break;  // DMA and sampling: not modelled
  }
}

void Gf1::write_voice_register(Voice& voice, uint8_t index, uint16_t value) {
  uint8_t byte = uint8_t(value >> 8);
  switch (index) {
    case reg::WAVE_CONTROL: voice.wave_control = normalised_control(byte); break;
    case reg::FREQUENCY: voice.frequency = value; break;
    case reg::START_HIGH: voice.start = with_high_word(voice.start, value); break;
    case reg::START_LOW: voice.start = with_low_word(voice.start, value); break;
    case reg::END_HIGH: voice.end = with_high_word(voice.end, value); break;
    case reg::END_LOW: voice.end = with_low_word(voice.end, value); break;
    case reg::RAMP_RATE: voice.ramp_rate = byte; break;
    case reg::RAMP_START: voice.ramp_start = byte; break;
    case reg::RAMP_END: voice.ramp_end = byte; break;
    // Writing the volume also clears its fraction, so a ramp starts from a whole step.
    case reg::VOLUME: voice.volume = uint32_t(value >> VOLUME_SHIFT) << FRACTION_BITS; break;
    case reg::POSITION_HIGH: voice.position = with_high_word(voice.position, value); break;
    case reg::POSITION_LOW: voice.position = with_low_word(voice.position, value); break;
    case reg::PAN: voice.pan = byte & (PAN_POSITIONS - 1); break;
    case reg::VOLUME_CONTROL: voice.volume_control = normalised_control(byte); break;
    default: break;
  }
}

// Clearing the run bit resets voices, timers and interrupts but leaves sample memory, the active
// voice count and the mix control as they were.
void Gf1::set_reset(uint8_t value) {
  reset_ = value;
  if (!(value & RESET_RUN)) {
    // Held in reset: every voice stops, the timers and their interrupts are cleared.
    for (Voice& voice : voices_) voice = Voice{};
    for (PresetTimer& timer : timers_) timer.reset();
    timer_control_ = 0;
    irq_status_ = 0;
  }
  // This is needed in both cases, because the reset register also holds the bit that lets
  // interrupts reach the line.
  update_irq_line();
}

void Gf1::set_active_voices(int voices) {
  voices = std::clamp(voices, MIN_ACTIVE_VOICES, MAX_VOICES);
  // Writing the same count again must not move the time origin.
  if (voices == active_voices_) return;
  active_voices_ = voices;
  // Frame numbers mean different times at the new rate: frame 44100 is one second after the origin
  // with 14 voices but two seconds with 28. Starting a new origin now avoids such a gap. The
  // frames at the old rate were rendered by write_port() before this call.
  rebase(clock_.now());
  source_.set_rate(int(std::lround(output_rate_hz(voices))), RATE_NUMERATOR, PERIOD_PER_VOICE * voices);
  // A dormant card has no play position to move; write_port() sets it on waking.
  if (!dormant_) source_.play_from(frame_time(next_frame_));
}

// Reports the lowest-numbered voice with something pending and clears both its flags, so each read
// takes one voice. Voice 3 with only a wave interrupt gives 43h, with both kinds 03h; C0h means
// that none was waiting.
uint8_t Gf1::take_voice_irq() {
  uint8_t result = NO_VOICE_IRQ;
  for (int v = 0; v < MAX_VOICES; ++v) {
    Voice& voice = voices_[v];
    bool wave = voice.wave_control & CONTROL_IRQ_PENDING;
    bool ramp = voice.volume_control & CONTROL_IRQ_PENDING;
    if (!wave && !ramp) continue;
    // A clear bit 7 reports a wave interrupt, a clear bit 6 a ramp interrupt.
    result = uint8_t(v | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
    voice.wave_control &= uint8_t(~CONTROL_IRQ_PENDING);
    voice.volume_control &= uint8_t(~CONTROL_IRQ_PENDING);
    break;
  }
  // The shared status bits fall only when no voice has that kind of interrupt left, so the line
  // stays up while others wait to be read.
  bool wave_left = false, ramp_left = false;
  for (const Voice& voice : voices_) {
    wave_left |= (voice.wave_control & CONTROL_IRQ_PENDING) != 0;
    ramp_left |= (voice.volume_control & CONTROL_IRQ_PENDING) != 0;
  }
  if (!wave_left) irq_status_ &= uint8_t(~IRQ_WAVE);
  if (!ramp_left) irq_status_ &= uint8_t(~IRQ_RAMP);
  update_irq_line();
  return result;
}

// The line is level-based, but the callback runs only when it rises: a further cause arriving
// while it is up makes no second call. The status, the reset register's enable bit and the mix
// control's latch bit must all allow it.
void Gf1::update_irq_line() {
  bool line = irq_status_ != 0 && (reset_ & RESET_IRQ_ENABLE) && (mix_control_ & MIX_LATCHES_ENABLE);
  if (line && !irq_line_ && raise_irq_) raise_irq_();
  irq_line_ = line;
}

// --- Timers ----------------------------------------------------------------------------------

void Gf1::write_timer_control(uint8_t value) {
  // With the clear bit set the other bits are ignored, so 80h clears both expired flags without
  // stopping or masking a timer.
  if (value & TIMER_CLEAR_FLAGS) {
    timers_[0].expired = timers_[1].expired = false;
    return;
  }
  timers_[0].masked = value & TIMER1_MASK;
  timers_[1].masked = value & TIMER2_MASK;
  const uint8_t starts[2] = {TIMER1_START, TIMER2_START};
  // A clear start bit stops its timer, so one write sets the state of both: 01h runs the first and
  // stops the second.
  for (int i = 0; i < 2; ++i) timers_[i].set_running(value & starts[i]);
}

// The status bit is set only if this timer's interrupt is enabled in register 45h.
void Gf1::timer_overflow(int which) {
  if (timer_control_ & TIMER_IRQ_ENABLE[which]) {
    irq_status_ |= TIMER_IRQ_ENABLE[which];
    update_irq_line();
  }
}

// --- Voices ----------------------------------------------------------------------------------

Time Gf1::frame_time(int64_t frame) const {
  return origin_ + ticks_to_time(frame, RATE_NUMERATOR, PERIOD_PER_VOICE * active_voices_);
}

// Frame 0 falls on the origin itself, hence the one added: half a frame period after it, one frame
// is due. The result is also the number of the first frame still to come.
int64_t Gf1::frames_due(Time t) const {
  return time_to_ticks(t - origin_, RATE_NUMERATOR, PERIOD_PER_VOICE * active_voices_) + 1;
}

void Gf1::rebase(Time now) {
  origin_ = now;
  next_frame_ = 1;  // frame 0, at `now`, was the last one at the old rate
}

bool Gf1::any_voice_running() const {
  // Voices above the active count are not rendered, so they do not keep the card awake either.
  for (int v = 0; v < active_voices_; ++v)
    if (voices_[v].running()) return true;
  return false;
}

bool Gf1::output_enabled() const {
  return (reset_ & RESET_RUN) && (reset_ & RESET_DAC_ENABLE) && !(mix_control_ & MIX_LINE_OUT_OFF);
}

// Frames are pushed one by one even when silent, because the source gets no time with each frame
// and relies on none being left out.
void Gf1::catch_up() {
  if (dormant_) return;
  int64_t due = frames_due(clock_.now());
  while (next_frame_ < due) {
    int16_t left = 0, right = 0;
    render_frame(left, right);
    source_.push(left, right);
    ++next_frame_;
  }
}

void Gf1::render_frame(int16_t& left_out, int16_t& right_out) {
  const Tables& t = tables();
  double left = 0, right = 0;
  for (int v = 0; v < active_voices_; ++v) {
    Voice& voice = voices_[v];
    if (!voice.running()) continue;
    // The sample is taken before the position moves, so the byte at the start position is heard
    // first.
    uint32_t address = (voice.position >> FRACTION_BITS) & ADDRESS_MASK;
    uint32_t fraction = voice.position & ((1u << FRACTION_BITS) - 1);
    int s0 = int8_t(dram(address));
    // The neighbour wraps to address 0 after the last of the 20-bit range.
    int s1 = int8_t(dram((address + 1) & ADDRESS_MASK));
    // Linear interpolation in 512ths: between 10 and 20 with a fraction of 256 the sample is 15.
    double sample = s0 + (s1 - s0) * double(fraction) / double(1 << FRACTION_BITS);
    double level = sample * t.gain[(voice.volume >> FRACTION_BITS) & (VOLUME_STEPS - 1)];
    left += level * t.left[voice.pan];
    right += level * t.right[voice.pan];
    // Wave and ramp stop independently, so each is stepped by its own stopped bit.
    if (!(voice.wave_control & CONTROL_STOPPED)) step_wave(voice);
    if (!(voice.volume_control & CONTROL_STOPPED)) step_ramp(voice);
  }
  // This comes after the stepping on purpose: with the output off, voices still move and raise
  // interrupts, and the caller's zeros remain as the frame.
  if (!output_enabled()) return;
  double scale = SAMPLE_TO_OUTPUT * OUTPUT_GAIN;
  // More than two loud voices can exceed 16 bits; clamping saturates them instead of letting the
  // value wrap.
  left_out = int16_t(std::clamp(std::lround(left * scale), -32768L, 32767L));
  right_out = int16_t(std::clamp(std::lround(right * scale), -32768L, 32767L));
}

void Gf1::step_wave(Voice& voice) {
  // Frequency control bits 15-1: the position moves fc / 1024 bytes per frame.
  int64_t increment = voice.frequency >> 1;
  bool backwards = voice.wave_control & CONTROL_BACKWARDS;
  int64_t position = int64_t(voice.position) + (backwards ? -increment : increment);
  int64_t start = voice.start, end = voice.end;
  bool crossed = backwards ? position <= start : position >= end;
  if (crossed) {
    int64_t overshoot = backwards ? start - position : position - end;
    // The interrupt comes at each crossing, whether the voice then loops, stops or rolls on.
    if (voice.wave_control & CONTROL_IRQ_ENABLE) {
      voice.wave_control |= CONTROL_IRQ_PENDING;
      irq_status_ |= IRQ_WAVE;
      update_irq_line();
    }
    if (voice.wave_control & CONTROL_LOOP) {
      if (voice.wave_control & CONTROL_BIDIRECTIONAL) {
        voice.wave_control ^= CONTROL_BACKWARDS;
        // The overshoot is carried over so that the loop keeps its exact pitch. With bounds 100
        // and 200, a forward step to 203 turns back at 197.
        position = backwards ? start + overshoot : end - overshoot;
      } else {
        // A one-way loop carries the overshoot to the other end: 203 in the same loop becomes 103.
        position = backwards ? end - overshoot : start + overshoot;
      }
    } else if (!(voice.volume_control & WAVE_ROLLOVER)) {
      // A one-shot voice is parked exactly on the boundary it reached. With rollover set, this
      // branch is skipped and the position runs on.
      voice.wave_control |= CONTROL_STOPPED;
      position = backwards ? start : end;
    }
  }
  voice.position = uint32_t(position) & POSITION_MASK;
}

void Gf1::step_ramp(Voice& voice) {
  // Rate bits 5-0 are the step, bits 7-6 apply it once every 1, 8, 64 or 512 frames.
  int shift = 3 * (voice.ramp_rate >> 6);
  // The slower rates are spread over every frame as fractions instead of waiting for every eighth
  // one: rate 41h adds 64 of 512 units per frame. At the slowest rate a step of 1 still adds one
  // unit, so nothing is lost.
  int64_t increment = int64_t(voice.ramp_rate & 0x3F) << FRACTION_BITS >> shift;
  // The bounds give only the top 8 of the 12 volume bits: 80h stands for step 2048.
  int64_t low = int64_t(voice.ramp_start) << (VOLUME_SHIFT + FRACTION_BITS);
  int64_t high = int64_t(voice.ramp_end) << (VOLUME_SHIFT + FRACTION_BITS);
  bool down = voice.volume_control & CONTROL_BACKWARDS;
  int64_t volume = int64_t(voice.volume) + (down ? -increment : increment);
  bool crossed = down ? volume <= low : volume >= high;
  if (crossed) {
    if (voice.volume_control & CONTROL_IRQ_ENABLE) {
      voice.volume_control |= CONTROL_IRQ_PENDING;
      irq_status_ |= IRQ_RAMP;
      update_irq_line();
    }
    if (voice.volume_control & CONTROL_LOOP) {
      if (voice.volume_control & CONTROL_BIDIRECTIONAL) {
        voice.volume_control ^= CONTROL_BACKWARDS;
        // Unlike the wave, a ramp drops its overshoot and lands exactly on the bound.
        volume = down ? low : high;
      } else {
        volume = down ? high : low;
      }
    } else {
      voice.volume_control |= CONTROL_STOPPED;
      volume = down ? low : high;
    }
  }
  // The limit is just below step 4096, so the volume stays a valid index into the gain table.
  voice.volume = uint32_t(std::clamp<int64_t>(volume, 0, (int64_t(VOLUME_STEPS) << FRACTION_BITS) - 1));
}

void Gf1::schedule_flush() {
  // A flush already pending is left alone, so a steady stream of writes cannot keep putting it
  // off.
  if (!flush_event_.pending()) flush_event_.schedule(clock_.now() + FLUSH_INTERVAL);
}

void Gf1::flush() {
  catch_up();
  // With every voice still, nothing moves and every frame is silence: once the silence has
  // gone through the mixer, stop rendering until the next access to the card.
  Time now = clock_.now();
  if (any_voice_running()) {
    silent_since_ = Clock::NEVER;
  } else if (silent_since_ == Clock::NEVER) {
    // The first quiet flush only notes the time; later ones measure from it, and a flush that
    // finds a voice running clears it.
    silent_since_ = now;
  } else if (now - silent_since_ >= SILENCE_BEFORE_SLEEP) {
    dormant_ = true;
    silent_since_ = Clock::NEVER;
    // Returning without scheduling ends the chain of flushes; write_port() starts it again once a
    // voice runs.
    return;
  }
  schedule_flush();
}

}  // namespace machine
