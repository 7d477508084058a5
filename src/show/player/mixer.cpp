#include "show/player/mixer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "show/pc_ports.h"
#include "show/player/api.h"
#include "show/player/mix_loop.h"
#include "show/player/outputs/output.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

using machine::pc;

namespace {

constexpr uint16_t PARAGRAPH_BYTES = 16;

// The ring must not cross a 64 KB physical boundary, which a block whose segment has its low
// 12 bits above 0F00h would make it do; the ring then starts 4 KB further into its block.
constexpr uint16_t SEGMENT_IN_64K_MASK = 0x0FFF;
constexpr uint16_t LAST_SAFE_RING_SEGMENT = 0x0F00;
constexpr uint16_t RING_MOVE_PARAGRAPHS = 0x100;

// Layout of the one block of the 8-bit formats, from the ring's start: the ring (which is also
// the accumulator), 4 KB not used, the volume tables, and room for the prepared step.
constexpr uint16_t NARROW_VOLUME_TABLES_OFFSET = 0x2000;
constexpr uint16_t NARROW_LAYOUT_BYTES = 0x6100 + 12289;
constexpr uint16_t NARROW_BLOCK_PARAGRAPHS = (NARROW_LAYOUT_BYTES + RING_BYTES + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
// WIDE_MIX: a block for `wide_buffer`, the volume tables, the narrowing table and the prepared
// step, and one for the ring.
constexpr uint16_t WIDE_BLOCK_PARAGRAPHS = 0x9C0;
constexpr uint16_t WIDE_VOLUME_TABLES_OFFSET = 0x2000;
constexpr uint16_t WIDE_NARROWING_OFFSET = 0x6100;
constexpr uint16_t RING_BLOCK_PARAGRAPHS = 0x200;

// Volume scaling: 64 is full scale, so a channel alone fills a signed byte.
constexpr int FULL_VOLUME_DIVISOR = 64;
constexpr int SAMPLE_ZERO = 0x80;
constexpr int FIRST_CHANNEL_WITH_HEADROOM = 3;
constexpr int MIN_WIDE_GAIN = 16;
constexpr uint8_t WIDE_GAIN_MASK = 0x7F;
constexpr uint32_t NARROWING_SCALE = 32768;

// Steps are computed for periods doubled above this, so the quotient fits 16 bits.
constexpr uint16_t STEP_PERIOD_FLOOR = 0xDA;

// What mixing costs the processor of the show's era: the unrolled step per channel and frame,
// and the clearing and conversion passes per byte.
constexpr uint64_t CYCLES_PER_CHANNEL_FRAME = 9;
constexpr uint64_t CYCLES_PER_NARROW_BYTE = 1;
constexpr uint64_t CYCLES_PER_WIDE_BYTE = 6;

constexpr MixSteps& mix_steps_kind = player_state.mix_steps_kind;
constexpr uint16_t& frame_stride = player_state.frame_stride;
constexpr uint16_t& slot_bytes = player_state.slot_bytes;
constexpr uint32_t& mixed_channel_frames = player_state.mixed_channel_frames;

bool wide() { return flag_set(flag::WIDE_MIX); }
bool stereo() { return flag_set(flag::STEREO); }
uint8_t* accumulator() { return wide() ? mix_buffers.wide_buffer : mix_buffers.output_ring; }

bool allocate_paragraphs(uint16_t paragraphs, uint16_t& segment) {
  machine::Registers r;
  r.ax = pc_ports::DOS_ALLOCATE;
  r.bx = paragraphs;
  pc().interrupt(pc_ports::DOS_INTERRUPT, r);
  if (r.carry) return false;
  segment = r.ax;
  return true;
}

uint16_t ring_segment_in(uint16_t block_segment) {
  return (block_segment & SEGMENT_IN_64K_MASK) > LAST_SAFE_RING_SEGMENT ? uint16_t(block_segment + RING_MOVE_PARAGRAPHS)
                                                                        : block_segment;
}

uint8_t* dos_memory(uint16_t segment, uint16_t offset, uint32_t bytes) {
  return pc().ram(machine::FarPtr{segment, offset}, bytes);
}

// The bytes a channel's sample can reach: 64 KB from its first byte, of which the first
// `readable` lie in the module image. The rest reads as silence.
struct SampleWindow {
  const uint8_t* first = nullptr;
  uint32_t readable = 0;
};
constexpr uint32_t SAMPLE_WINDOW_BYTES = 0x10000;

SampleWindow sample_window(const ChannelState& channel) {
  const ModuleImage& image = song.module;
  uint32_t start = ModuleImage::paragraph(channel.sample_segment);
  if (start >= image.bytes) return {};
  return {image.data + start, std::min(SAMPLE_WINDOW_BYTES, image.bytes - start)};
}

// Applies the per-frame step n times, as if the image went on with silence after its end: a
// frame whose byte lies past the image adds nothing (every volume table maps 80h to 0), so it
// only moves on. Splitting happens per run, never per frame.
void step_frames(MixRun& run, const SampleWindow& window, uint16_t n) {
  constexpr uint64_t POSITION_WRAP = uint64_t(1) << 32;
  while (n > 0) {
    if (window.readable == SAMPLE_WINDOW_BYTES) {
      mix_steps_kind(run, n);
      return;
    }
    uint64_t limit = uint64_t(window.readable) << 16;  // the first 16.16 position past the image
    uint64_t p = run.position;
    if (run.step == 0) {
      if (p < limit)
        mix_steps_kind(run, n);
      else
        run.out += uint32_t(n) * frame_stride;
      return;
    }
    uint16_t m;
    if (p + run.step < limit) {
      m = uint16_t(std::min<uint64_t>(n, (limit - 1 - p) / run.step));
      mix_steps_kind(run, m);
    } else {
      uint64_t before_wrap = (POSITION_WRAP - 1 - p) / run.step;
      if (before_wrap == 0) {  // the next frame wraps round to the sample's first bytes
        m = 1;
        uint32_t next = uint32_t(p + run.step);
        if (next < limit) {
          mix_steps_kind(run, 1);
        } else {
          run.position = next;
          run.out += frame_stride;
        }
      } else {
        m = uint16_t(std::min<uint64_t>(n, before_wrap));
        run.position = uint32_t(p + uint64_t(m) * run.step);
        run.out += uint32_t(m) * frame_stride;
      }
    }
    n = uint16_t(n - m);
  }
}

}  // namespace

uint32_t output_ring_address() { return mix_buffers.ring.linear(); }

uint16_t mix_buffer_paragraphs(bool wide_mix) {
  return wide_mix ? uint16_t(WIDE_BLOCK_PARAGRAPHS + 1 + RING_BLOCK_PARAGRAPHS) : NARROW_BLOCK_PARAGRAPHS;
}

bool allocate_mix_buffers() {
  uint16_t block = 0;
  if (!wide()) {
    if (!allocate_paragraphs(NARROW_BLOCK_PARAGRAPHS, block)) return false;
    uint16_t ring = ring_segment_in(block);
    mix_buffers.ring = machine::FarPtr{ring, 0};
    mix_buffers.output_ring = dos_memory(ring, 0, RING_BYTES);
    mix_buffers.volume_tables =
        reinterpret_cast<int8_t*>(dos_memory(ring, NARROW_VOLUME_TABLES_OFFSET, VOLUME_TABLES * VOLUME_TABLE_BYTES));
    mix_buffers.wide_buffer = nullptr;
    mix_buffers.narrowing_table = nullptr;
  } else {
    if (!allocate_paragraphs(WIDE_BLOCK_PARAGRAPHS, block)) return false;
    mix_buffers.wide_buffer = dos_memory(block, 0, 2u * RING_BYTES);
    mix_buffers.volume_tables =
        reinterpret_cast<int8_t*>(dos_memory(block, WIDE_VOLUME_TABLES_OFFSET, VOLUME_TABLES * VOLUME_TABLE_BYTES));
    mix_buffers.narrowing_table = dos_memory(block, WIDE_NARROWING_OFFSET, NARROWING_ENTRIES);
    uint16_t ring_block = 0;
    if (!allocate_paragraphs(RING_BLOCK_PARAGRAPHS, ring_block)) return false;
    uint16_t ring = ring_segment_in(ring_block);
    mix_buffers.ring = machine::FarPtr{ring, 0};
    mix_buffers.output_ring = dos_memory(ring, 0, RING_BYTES);
  }
  std::memset(mix_buffers.output_ring, SILENCE_BYTE, RING_BYTES);
  build_volume_tables();
  build_mix_loop();
  mix_buffers.ready = true;
  return true;
}

void build_volume_tables() {
  if (!mix_buffers.volume_tables) return;
  if (wide()) {
    for (int v = 0; v < VOLUME_TABLES; ++v)
      for (int u = 0; u < VOLUME_TABLE_BYTES; ++u)
        mix_buffers.volume_tables[v * VOLUME_TABLE_BYTES + u] = int8_t((u - SAMPLE_ZERO) * v / FULL_VOLUME_DIVISOR);
    int gain = std::max<int>(wide_gain & WIDE_GAIN_MASK, MIN_WIDE_GAIN);
    int window = int(NARROWING_SCALE) / gain;
    int start = (NARROWING_ENTRIES - window) / 2;
    int end = start + window;
    for (int x = 0; x < NARROWING_ENTRIES; ++x) {
      uint8_t out = x < start ? 0 : x >= end ? 255 : uint8_t((x - start) * 256 / window);
      mix_buffers.narrowing_table[x] = out;
    }
    return;
  }
  // More than three channels trade headroom for loudness; sums outside a byte wrap round.
  int headroom = stereo() ? narrow_headroom * 11 / 8 : narrow_headroom;
  int n = std::max<int>(song.channel_count, 1);
  int divisor = std::max(FULL_VOLUME_DIVISOR * n - std::max(n - FIRST_CHANNEL_WITH_HEADROOM, 0) * headroom, 1);
  for (int v = 0; v < VOLUME_TABLES; ++v) {
    for (int u = 0; u < VOLUME_TABLE_BYTES; ++u) {
      int scaled = (u - SAMPLE_ZERO) * v;
      int quotient = scaled / divisor;
      int remainder = scaled % divisor;
      // Rounded to nearest, halves away from zero.
      if (std::abs(remainder) >= divisor / 2) quotient += scaled < 0 ? -1 : 1;
      mix_buffers.volume_tables[v * VOLUME_TABLE_BYTES + u] = int8_t(std::clamp(quotient, -128, 127));
    }
  }
}

void build_mix_loop() {
  mix_steps_kind = mix_steps_for(wide(), stereo());
  frame_stride = frame_stride_bytes(wide(), stereo());
  slot_bytes = wide() ? 2 : 1;
}

uint8_t narrowing(uint16_t wide_word) {
  int16_t sum = int16_t(wide_word);
  if (sum < 0) return 0;
  if (sum >= int16_t(NARROWING_ENTRIES)) return 255;
  return mix_buffers.narrowing_table[sum];
}

bool begin_region(uint16_t start, uint16_t& byte_count) {
  if (!mix_buffers.ready || start >= RING_BYTES) return false;
  byte_count = std::min<uint16_t>(byte_count, uint16_t(RING_BYTES - start));
  if (wide()) {
    // Through a pointer of its own: a byte store may alias the record that holds it, and the
    // record would be read again for every byte.
    uint8_t* const words = mix_buffers.wide_buffer;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zeros = _mm_set1_epi16(int16_t(WIDE_ZERO));  // little-endian, as the buffer
    for (; i + 8 <= byte_count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 2 * i), zeros);
#endif
    for (; i < byte_count; ++i) {
      words[2 * i] = uint8_t(WIDE_ZERO);
      words[2 * i + 1] = uint8_t(WIDE_ZERO >> 8);
    }
    mix_cursor = 0;
  } else {
    std::memset(mix_buffers.output_ring + start, SILENCE_BYTE, byte_count);
    mix_cursor = start;
  }
  return true;
}

uint16_t region_frames(uint16_t byte_count) { return stereo() ? uint16_t(byte_count / 2) : byte_count; }

void end_region(uint16_t start, uint16_t byte_count) {
  if (wide()) {
    // The buffers and tables through pointers of their own, as in begin_region.
    const uint8_t* const words = mix_buffers.wide_buffer;
    const uint8_t* const map = device_byte_map;
    uint8_t* const out = mix_buffers.output_ring + start;
    // The table with a 0 before it and a 255 after it: a sum clamped to one past either end reads
    // its byte without a branch.
    std::array<uint8_t, NARROWING_ENTRIES + 2> table;
    table.front() = 0;
    std::memcpy(table.data() + 1, mix_buffers.narrowing_table, NARROWING_ENTRIES);
    table.back() = 255;
    const bool maps_bytes = output().maps_bytes;
    size_t i = 0;
#if defined(__SSE2__)
    // Eight sums at a time clamped and turned into places in the table together.
    const __m128i least = _mm_set1_epi16(-1);
    const __m128i most = _mm_set1_epi16(int16_t(NARROWING_ENTRIES));
    const __m128i one = _mm_set1_epi16(1);
    alignas(16) uint16_t place[8];
    for (; i + 8 <= byte_count; i += 8) {
      const __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * i));
      const __m128i clamped = _mm_min_epi16(_mm_max_epi16(sums, least), most);
      _mm_store_si128(reinterpret_cast<__m128i*>(place), _mm_add_epi16(clamped, one));
      if (maps_bytes) {
        for (size_t k = 0; k < 8; ++k) out[i + k] = map[table[place[k]]];
      } else {
        for (size_t k = 0; k < 8; ++k) out[i + k] = table[place[k]];
      }
    }
#endif
    for (; i < byte_count; ++i) {
      const int sum = int16_t(words[2 * i] | (words[2 * i + 1] << 8));
      const uint8_t byte = table[size_t(std::clamp(sum, -1, int(NARROWING_ENTRIES)) + 1)];
      out[i] = maps_bytes ? map[byte] : byte;
    }
  }
  uint64_t cycles = take_mixed_channel_frames() * CYCLES_PER_CHANNEL_FRAME +
                    uint64_t(byte_count) * (wide() ? CYCLES_PER_WIDE_BYTE : CYCLES_PER_NARROW_BYTE);
  pc().cpu_cycles(cycles);
}

void mix_channels(uint16_t frames) {
  uint8_t count = std::min<uint8_t>(song.channel_count, CHANNELS);
  for (uint8_t c = 0; c < count; ++c) {
    ChannelState& channel = channels[c];
    if (!channel.active) continue;
    uint16_t at = mix_cursor;
    if (stereo() && channel.pan_left) at = uint16_t(at + slot_bytes);
    uint16_t left = frames;
    while (left > 0) {
      uint16_t piece = std::min(left, RUN_MAX);
      if (!mix_channel_run(c, piece, at)) {
        channel.active = 0;
        break;
      }
      left = uint16_t(left - piece);
    }
  }
  mix_cursor = uint16_t(mix_cursor + uint32_t(frames) * frame_stride);
}

bool mix_channel_run(uint8_t c, uint16_t frames, uint16_t& at) {
  ChannelState& channel = channels[c];
  if (frames == 0) return true;
  const bool loops = channel.loop_end != 0;
  const uint16_t end = loops ? channel.loop_end : channel.sample_length;
  const SampleWindow window = sample_window(channel);
  uint8_t* const base = accumulator();
  MixRun run;
  run.sample = window.first;
  const uint8_t volume = (player_state.muted_channels >> c) & 1 ? 0 : std::min(channel.volume, MAX_VOLUME);
  run.volume_table = mix_buffers.volume_tables + volume * VOLUME_TABLE_BYTES;
  run.position = (uint32_t(channel.position) << 16) | channel.position_frac;
  run.step = channel.step;
  run.out = base + at;
  uint16_t remaining = frames;
  bool plays = true;
  for (;;) {
    uint16_t k = uint16_t(run.step >> 16);
    uint16_t position = uint16_t(run.position >> 16);
    uint16_t n = remaining;
    if (k != 0) {
      n = std::min<uint16_t>(remaining, uint16_t(uint16_t(end - position + 256) / k));
      // A step longer than the distance to the end still takes one frame, or the run would
      // never get there.
      if (n == 0 && position < end) n = 1;
    }
    step_frames(run, window, n);
    remaining = uint16_t(remaining - n);
    position = uint16_t(run.position >> 16);
    if (position < end) {
      if (remaining == 0) break;
      continue;
    }
    uint16_t loop_length = uint16_t(end - channel.loop_begin);
    // A loop that begins after its end cannot be played round: the sample ends there.
    if (loops && loop_length != 0 && channel.loop_begin < end) {
      position = uint16_t(position - loop_length * ((position - end) / loop_length + 1));
      run.position = (uint32_t(position) << 16) | (run.position & 0xFFFF);
      if (remaining == 0) break;
      continue;
    }
    plays = false;
    break;
  }
  channel.position = uint16_t(run.position >> 16);
  channel.position_frac = uint16_t(run.position);
  at = uint16_t(run.out - base);
  mixed_channel_frames += uint32_t(frames - remaining);
  return plays;
}

void period_to_step(uint8_t c, uint16_t period) {
  ChannelState& channel = channels[c];
  if (period == 0) {
    channel.step = 0;
    return;
  }
  uint32_t p = period;
  int doublings = 0;
  while (p <= STEP_PERIOD_FLOOR) {
    p *= 2;
    ++doublings;
  }
  uint32_t q = PERIOD_CLOCK / p;
  uint32_t integer = (q / mix_rate) << doublings;
  uint32_t fraction = (((q % mix_rate) << 16) / mix_rate) << doublings;
  integer += fraction >> 16;
  channel.step = (integer << 16) | (fraction & 0xFFFF);
}

uint32_t take_mixed_channel_frames() {
  uint32_t frames = mixed_channel_frames;
  mixed_channel_frames = 0;
  return frames;
}

}  // namespace show::player
