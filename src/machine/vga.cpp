/*
 * Emulates a VGA card in three kinds of mode: text, 16-colour planar and 256-colour chained.
 * Memory and port writes change the stored state at once, while scan_out builds a whole picture
 * from whatever that state is when it is called. set_mode loads the registers and palette that the
 * access and drawing code then goes by. The beam has no state of its own: the status port works
 * out its place from the clock, and an event once a frame counts the retraces, which also times
 * the blinking. The latches tie planar writes to the read before them.
 */
#include "machine/vga.h"

#include <algorithm>
#include <cstring>

#include "machine/font_cp437.h"

namespace machine {

namespace {

constexpr uint32_t GRAPHICS_BASE = 0xA0000;
constexpr uint32_t TEXT_BASE = 0xB8000;
constexpr uint32_t TEXT_BYTES = 0x8000;
// The four planes lie one after another in planes_, so byte o of plane p is at p * PLANE_BYTES +
// o. The chained mode uses the first 64K alone, as one linear picture.
constexpr uint32_t PLANE_BYTES = 0x10000;

// The EGA's 64 colours: bits 0-2 blue, green, red at 2/3 intensity, bits 3-5 the same at 1/3.
void ega_colour(int index, uint8_t* rgb) {
  // DAC levels have 6 bits: 2Ah is two thirds of 3Fh and 15h one third, so both together give full
  // scale. Colour 14h comes out as red 2Ah, green 15h, blue 0, which is the brown of text colour
  // 6.
  rgb[0] = uint8_t(((index >> 2) & 1) * 0x2A + ((index >> 5) & 1) * 0x15);
  rgb[1] = uint8_t(((index >> 1) & 1) * 0x2A + ((index >> 4) & 1) * 0x15);
  rgb[2] = uint8_t((index & 1) * 0x2A + ((index >> 3) & 1) * 0x15);
}

// Attribute palette of the 16-colour modes: the 16 CGA colours as EGA colour numbers.
constexpr uint8_t TEXT_ATTRIBUTE_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint8_t PLANAR_ATTRIBUTE_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t GREY_RAMP[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Copies the top two bits into the bottom, so that 3Fh becomes FFh where a plain shift would stop
// at FCh; 2Ah becomes AAh. The value must be below 40h, or its high bits are lost.
uint8_t expand6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// Sequencer and Graphics Controller registers that planar CPU accesses go through.
constexpr int SEQ_MAP_MASK = 0x02;
constexpr int SEQ_MEMORY_MODE = 0x04;
constexpr int GC_SET_RESET = 0x00;
constexpr int GC_ENABLE_SET_RESET = 0x01;
constexpr int GC_ROTATE_FUNCTION = 0x03;  // bits 2-0 rotate count, bits 4-3 logical function
constexpr int GC_READ_MAP = 0x04;
constexpr int GC_BIT_MASK = 0x08;
enum class LogicalFunction : uint8_t { Replace = 0, And = 1, Or = 2, Xor = 3 };

// Input Status 1 (3DAh).
constexpr uint8_t STATUS_DISPLAY_OFF = 0x01;  // outside the displayed dots: blanking or retrace
constexpr uint8_t STATUS_FIXED_BITS = 0x04;   // as the model's card reads them
constexpr uint8_t STATUS_RETRACE = 0x08;

}  // namespace

Vga::Vga(Clock& clock, PortBus& bus) : clock_(clock), planes_(4 * PLANE_BYTES), text_(TEXT_BYTES) {
  auto reader = [this](uint16_t port) { return read_port(port); };
  auto writer = [this](uint16_t port, uint8_t value) { write_port(port, value); };
  ports_.push_back(bus.claim(0x3C0, 0x3CF, reader, writer));
  ports_.push_back(bus.claim(0x3D4, 0x3D5, reader, writer));
  ports_.push_back(
      bus.claim(0x3DA, 0x3DA, reader, writer, [this](uint16_t, uint8_t mask) { return status_steady_until(mask); }));
  // Display memory comes up as zeros but for the text page, which the BIOS clears to blanks.
  set_mode(0x03, false);
  clear_text();
  retrace_event_.schedule(retrace_start(frame_counter_));
}

Time Vga::retrace_start(int64_t n) {
  // Worked out afresh from the frame number instead of adding a frame's length each time, so
  // rounding to picoseconds does not build up.
  return ticks_to_time(n * DOTS_PER_FRAME + RETRACE_START_LINE * DOTS_PER_LINE, DOT_CLOCK_HZ);
}

void Vga::retrace() {
  ++frame_counter_;
  // Bit 4 of the counter, which scan_text takes as the blink phase, flips exactly when the count
  // reaches a multiple of 16. Nothing is written to the card at that moment, so the change has to
  // be counted here.
  if (mode_ == Mode::Text && frame_counter_ % 16 == 0) ++changes_;  // the cursor and blinking turn
  if (on_retrace) on_retrace();
  retrace_event_.schedule(retrace_start(frame_counter_));
}

void Vga::set_mode(uint8_t mode, bool clear) {
  ++changes_;
  switch (mode) {
    case 0x0D:
      mode_ = Mode::Planar16;
      // Bit 7 doubles each line and the low five bits add repeats: C0h gives 1 * 2 = 2 lines per
      // row, and 41h in the chained mode gives 2 * 1 = 2 as well. scan_graphics reads the row
      // height from here.
      crtc_[0x09] = 0xC0;
      // Counted in units that depend on the mode: 14h * 2 = 40 bytes of 8 pixels here, 28h * 8 =
      // 320 bytes of one pixel in the chained mode. Both make 320 pixels.
      crtc_[0x13] = 0x14;
      break;
    case 0x13:
      mode_ = Mode::Chained256;
      crtc_[0x09] = 0x41;
      crtc_[0x13] = 0x28;
      break;
    default:
      mode_ = Mode::Text;
      crtc_[0x09] = 0x4F;
      crtc_[0x13] = 0x28;
      crtc_[0x0A] = 0x0D;
      crtc_[0x0B] = 0x0E;
      break;
  }
  sequencer_[SEQ_MAP_MASK] = 0x0F;
  // Memory mode: odd/even text addressing, plain planar, or chain-4.
  sequencer_[SEQ_MEMORY_MODE] = mode_ == Mode::Text ? 0x02 : mode_ == Mode::Planar16 ? 0x06 : 0x0E;
  // No set/reset, no rotation and a bit mask of FFh: these let write_block copy straight into the
  // planes.
  graphics_ = {0, 0, 0, 0, 0, uint8_t(mode_ == Mode::Chained256 ? 0x40 : 0), 0x05, 0x0F, 0xFF};
  // Without clear, the planes and the text page both keep their contents across the mode change;
  // with it, both are wiped whichever mode is set.
  if (clear) {
    std::fill_n(&planes_[0], planes_.size(), 0);
    clear_text();
  }
  set_cursor(0, 0);
  // Must follow the choice of mode_, which decides the palette that is loaded.
  load_default_palette();
}

void Vga::clear_text() {
  for (uint32_t i = 0; i < TEXT_BYTES; i += 2) {
    text_[i] = 0x20;
    text_[i + 1] = 0x07;
  }
}

void Vga::load_default_palette() {
  // Entries that the chosen mode does not load stay black, such as 248 to 255 in the 256-colour
  // mode.
  dac_.fill(0);
  switch (mode_) {
    case Mode::Text:
      for (int i = 0; i < 64; ++i) ega_colour(i, &dac_[i * 3]);
      std::copy(std::begin(TEXT_ATTRIBUTE_PALETTE), std::end(TEXT_ATTRIBUTE_PALETTE), attribute_palette_.begin());
      break;
    case Mode::Planar16:
      for (int i = 0; i < 64; ++i) {
        // Bit 4 picks the bright block and bit 3 is ignored. Attribute colour 8 is DAC entry 10h
        // in this mode, which gives colour 8 here, so the 16 colours look the same as in text
        // mode.
        int colour = (i & 7) | ((i & 0x10) ? 8 : 0);  // dark block, then bright block, repeated
        ega_colour(TEXT_ATTRIBUTE_PALETTE[colour], &dac_[i * 3]);
      }
      std::copy(std::begin(PLANAR_ATTRIBUTE_PALETTE), std::end(PLANAR_ATTRIBUTE_PALETTE), attribute_palette_.begin());
      break;
    case Mode::Chained256:
      for (int i = 0; i < 16; ++i) ega_colour(TEXT_ATTRIBUTE_PALETTE[i], &dac_[i * 3]);
      for (int i = 0; i < 16; ++i) std::fill_n(&dac_[(16 + i) * 3], 3, GREY_RAMP[i]);
      // Entries 32..247: hues at three intensities and three saturations, as the BIOS loads.
      for (int i = 32; i < 248; ++i) {
        int group = (i - 32) / 24, hue = (i - 32) % 24;
        int high = group % 3 == 0 ? 0x3F : group % 3 == 1 ? 0x1C : 0x10;
        int low = (group / 3) == 0 ? 0 : (group / 3) == 1 ? high / 2 : high * 3 / 4;
        int sector = hue / 4, step = hue % 4;
        int rise = low + (high - low) * step / 4, fall = high - (high - low) * step / 4;
        int r, g, b;
        switch (sector) {
          case 0: r = high, g = low, b = rise; break;
          case 1: r = fall, g = low, b = high; break;
          case 2: r = low, g = rise, b = high; break;
          case 3: r = low, g = high, b = fall; break;
          case 4: r = rise, g = high, b = low; break;
          default: r = high, g = fall, b = low; break;
        }
        dac_[i * 3] = uint8_t(r), dac_[i * 3 + 1] = uint8_t(g), dac_[i * 3 + 2] = uint8_t(b);
      }
      for (int i = 0; i < 16; ++i) attribute_palette_[i] = uint8_t(i);
      break;
  }
}

void Vga::set_cursor(int row, int column) {
  ++changes_;
  // The position counts cells, not bytes: row 12, column 40 is 1000, or 3E8h, stored as 03h and
  // E8h. scan_text puts the two halves together again.
  uint16_t position = uint16_t(row * 80 + column);
  crtc_[0x0E] = uint8_t(position >> 8);
  crtc_[0x0F] = uint8_t(position);
}

// A planar read has a side effect: it loads the latches that write_planar combines with later
// bytes, so it cannot be skipped even when its result is not wanted. Addresses must lie from
// A0000h up to the end of the text window at BFFFFh; the gap between the two windows reads FFh.
uint8_t Vga::read(uint32_t address) {
  if (address >= TEXT_BASE) return text_[address - TEXT_BASE];
  if (address >= GRAPHICS_BASE + PLANE_BYTES) return 0xFF;
  uint32_t offset = address - GRAPHICS_BASE;
  if (mode_ == Mode::Chained256) return planes_[offset];
  // All four latches are filled, whichever plane the read map then picks for the answer.
  for (int plane = 0; plane < 4; ++plane) latches_[size_t(plane)] = planes_[plane * PLANE_BYTES + offset];
  return latches_[graphics_[GC_READ_MAP] & 3];  // read mode 0
}

void Vga::write(uint32_t address, uint8_t value) {
  ++changes_;
  if (address >= TEXT_BASE) {
    text_[address - TEXT_BASE] = value;
    return;
  }
  if (address >= GRAPHICS_BASE + PLANE_BYTES) return;
  uint32_t offset = address - GRAPHICS_BASE;
  if (mode_ == Mode::Chained256) {
    planes_[offset] = value;
    return;
  }
  write_planar(offset, value);
}

// The address is not checked here: the whole run must lie inside the 64K graphics window. It
// counts as a single change however long it is.
void Vga::write_block(uint32_t address, const uint8_t* bytes, size_t count) {
  uint32_t offset = address - GRAPHICS_BASE;
  ++changes_;
  if (mode_ == Mode::Chained256) {
    std::memcpy(&planes_[offset], bytes, count);
    return;
  }
  // With the BIOS's settings (no rotation, no set/reset, replace, every bit) a byte goes as it
  // is to every plane the map mask enables.
  bool plain = graphics_[GC_ROTATE_FUNCTION] == 0 && graphics_[GC_ENABLE_SET_RESET] == 0 &&
               graphics_[GC_BIT_MASK] == 0xFF && mode_ == Mode::Planar16;
  if (!plain) {
    // With no read in between, every byte of the run meets the same latch contents.
    for (size_t i = 0; i < count; ++i) write_planar(offset + uint32_t(i), bytes[i]);
    return;
  }
  for (int plane = 0; plane < 4; ++plane)
    if (sequencer_[SEQ_MAP_MASK] & (1 << plane)) std::memcpy(&planes_[plane * PLANE_BYTES + offset], bytes, count);
}

// Write mode 0, the only one the BIOS modes leave set: rotate the CPU byte, let set/reset replace
// it in the planes it enables, combine it with the latch, keep the latch where the bit mask is 0,
// and store the result in every plane the map mask enables. With the BIOS defaults this stores
// the byte unchanged.
void Vga::write_planar(uint32_t offset, uint8_t value) {
  int rotate = graphics_[GC_ROTATE_FUNCTION] & 7;
  // Bits shifted out on the right come back on the left: 01h rotated by 3 gives 20h. For a count
  // of 0 both halves are the value itself, which leaves it unchanged.
  uint8_t rotated = uint8_t((value >> rotate) | (value << ((8 - rotate) & 7)));
  auto function = LogicalFunction((graphics_[GC_ROTATE_FUNCTION] >> 3) & 3);
  uint8_t bit_mask = graphics_[GC_BIT_MASK];
  uint8_t map_mask = sequencer_[SEQ_MAP_MASK];
  for (int plane = 0; plane < 4; ++plane) {
    if (!(map_mask & (1 << plane))) continue;
    uint8_t data = rotated;
    if (graphics_[GC_ENABLE_SET_RESET] & (1 << plane)) data = (graphics_[GC_SET_RESET] & (1 << plane)) ? 0xFF : 0x00;
    // The latch holds what the last planar read found, which need not be the byte at this offset.
    uint8_t latch = latches_[size_t(plane)];
    switch (function) {
      case LogicalFunction::Replace: break;
      case LogicalFunction::And: data &= latch; break;
      case LogicalFunction::Or: data |= latch; break;
      case LogicalFunction::Xor: data ^= latch; break;
    }
    // Where the mask has a 1 the new data goes in, elsewhere the latch bit: data ABh, latch CDh
    // and mask F0h store ADh.
    planes_[plane * PLANE_BYTES + offset] = uint8_t((data & bit_mask) | (latch & ~bit_mask));
  }
}

uint8_t Vga::read_status() {
  // Dots since power-on, reduced to the place within the current frame; line and column follow by
  // division.
  int64_t dot = time_to_ticks(clock_.now(), DOT_CLOCK_HZ) % DOTS_PER_FRAME;
  int64_t line = dot / DOTS_PER_LINE, column = dot % DOTS_PER_LINE;
  bool retrace = line >= RETRACE_START_LINE && line < RETRACE_START_LINE + RETRACE_LINES;
  bool display_off = line >= DISPLAYED_LINES || column >= DISPLAYED_DOTS;
  return uint8_t((retrace ? STATUS_RETRACE : 0) | STATUS_FIXED_BITS | (display_off ? STATUS_DISPLAY_OFF : 0));
}

// Gives the earliest moment at which a status bit in the mask could change, from the present beam
// position. It may be earlier than the real change but must not be later, or a caller relying on
// it would miss an edge.
Time Vga::status_steady_until(uint8_t mask) const {
  int64_t dot = time_to_ticks(clock_.now(), DOT_CLOCK_HZ);
  int64_t frame_start = dot - dot % DOTS_PER_FRAME;
  int64_t in_frame = dot - frame_start;
  int64_t next = DOTS_PER_FRAME + RETRACE_START_LINE * DOTS_PER_LINE;  // a later frame's retrace
  if (mask & STATUS_RETRACE) {
    // The edges are tried in order, so the first one still ahead wins: the start of the retrace
    // before it, its end during it. Once both have passed, the next frame's start remains from
    // above.
    for (int64_t line : {RETRACE_START_LINE, RETRACE_START_LINE + RETRACE_LINES}) {
      int64_t edge = line * DOTS_PER_LINE;
      if (edge > in_frame) {
        next = std::min(next, edge);
        break;
      }
    }
  }
  if (mask & STATUS_DISPLAY_OFF) {
    int64_t line_start = in_frame - in_frame % DOTS_PER_LINE;
    int64_t column = in_frame - line_start;
    // In the lines below the picture the bit stays set through these points, so the answer there
    // is merely early.
    next = std::min(next, column < DISPLAYED_DOTS ? line_start + DISPLAYED_DOTS : line_start + DOTS_PER_LINE);
  }
  // The first moment of that dot.
  Time change = ticks_to_time(frame_start + next, DOT_CLOCK_HZ);
  // ticks_to_time rounds down, which can land just before the dot begins. One picosecond more is
  // then enough to be inside it.
  return time_to_ticks(change, DOT_CLOCK_HZ) < frame_start + next ? change + 1 : change;
}

uint8_t Vga::read_port(uint16_t port) {
  switch (port) {
    case 0x3C4: return sequencer_index_;
    // An index beyond the registers kept here reads FFh, and a data write to it is dropped.
    case 0x3C5: return sequencer_index_ < sequencer_.size() ? sequencer_[sequencer_index_] : 0xFF;
    case 0x3C7: return dac_write_step_ == 0 ? 0x00 : 0x03;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
      // Three reads give red, green and blue of one entry, after which the index moves on, so a
      // whole palette can be read without setting it again. Writing the index port starts over at
      // red. Writes keep an index and step of their own.
      uint8_t value = dac_[dac_read_index_ * 3 + dac_read_step_];
      if (++dac_read_step_ == 3) dac_read_step_ = 0, ++dac_read_index_;
      return value;
    }
    case 0x3CE: return graphics_index_;
    case 0x3CF: return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : 0xFF;
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_index_ < crtc_.size() ? crtc_[crtc_index_] : 0xFF;
    case 0x3DA: return read_status();
    default: return 0xFF;
  }
}

void Vga::write_port(uint16_t port, uint8_t value) {
  // Counted for every port write, even one that merely selects a register, so a count can go up
  // with no change in the picture.
  ++changes_;
  switch (port) {
    case 0x3C4: sequencer_index_ = value; break;
    case 0x3C5:
      if (sequencer_index_ < sequencer_.size()) sequencer_[sequencer_index_] = value;
      break;
    case 0x3C7: dac_read_index_ = value, dac_read_step_ = 0; break;
    case 0x3C8: dac_write_index_ = value, dac_write_step_ = 0; break;
    case 0x3C9:
      // Only six bits are kept, the range expand6 relies on.
      dac_[dac_write_index_ * 3 + dac_write_step_] = value & 0x3F;
      if (++dac_write_step_ == 3) dac_write_step_ = 0, ++dac_write_index_;
      break;
    case 0x3CE: graphics_index_ = value; break;
    case 0x3CF:
      if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
      break;
    case 0x3D4: crtc_index_ = value; break;
    case 0x3D5:
      if (crtc_index_ < crtc_.size()) crtc_[crtc_index_] = value;
      break;
    default: break;
  }
}

void Vga::put_rgb(Frame& frame, int x, int y, uint8_t dac_index) const {
  uint8_t* out = &frame.rgb[(size_t(y) * frame.width + x) * 3];
  out[0] = expand6(dac_[dac_index * 3]);
  out[1] = expand6(dac_[dac_index * 3 + 1]);
  out[2] = expand6(dac_[dac_index * 3 + 2]);
}

Frame Vga::scan_out() const {
  Frame frame;
  frame.height = int(DISPLAYED_LINES);
  // Text cells are 9 dots wide, 80 * 9 = 720. Both graphics modes give 320 pixels a line.
  frame.width = mode_ == Mode::Text ? 720 : 320;
  frame.rgb.assign(size_t(frame.width) * frame.height * 3, 0);
  if (mode_ == Mode::Text)
    scan_text(frame);
  else
    scan_graphics(frame);
  return frame;
}

void Vga::scan_graphics(Frame& frame) const {
  // The DAC's colours in 8-bit RGB, worked out once per picture rather than once per pixel.
  std::array<std::array<uint8_t, 3>, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = {expand6(dac_[i * 3]), expand6(dac_[i * 3 + 1]), expand6(dac_[i * 3 + 2])};
  uint8_t max_scan = crtc_[0x09];
  int lines_per_row = ((max_scan & 0x1F) + 1) * ((max_scan & 0x80) ? 2 : 1);
  int bytes_per_row = crtc_[0x13] * 2;  // byte mode: the offset register counts words
  if (mode_ == Mode::Chained256) bytes_per_row = crtc_[0x13] * 8;
  for (int line = 0; line < frame.height; ++line) {
    uint8_t* out = &frame.rgb[size_t(line) * frame.width * 3];
    if (line % lines_per_row != 0) {
      // Every line of a character row shows the same bytes as its first.
      std::copy_n(out - size_t(frame.width) * 3, size_t(frame.width) * 3, out);
      continue;
    }
    uint32_t row_start = uint32_t(line / lines_per_row) * uint32_t(bytes_per_row);
    for (int x = 0; x < frame.width; ++x, out += 3) {
      uint8_t index;
      if (mode_ == Mode::Chained256) {
        // The mask wraps the address within 64K, so a large row offset set by a program stays
        // inside the plane.
        index = planes_[(row_start + uint32_t(x)) & 0xFFFF];
      } else {
        uint32_t offset = (row_start + uint32_t(x / 8)) & 0xFFFF;
        // The leftmost pixel of a byte is its top bit.
        int bit = 7 - (x & 7);
        int colour = 0;
        // Plane 0 gives bit 0 of the colour and plane 3 gives bit 3. The attribute palette then
        // turns the four bits into a DAC entry.
        for (int plane = 0; plane < 4; ++plane) colour |= ((planes_[plane * PLANE_BYTES + offset] >> bit) & 1) << plane;
        index = attribute_palette_[colour];
      }
      std::copy_n(colours[index].data(), 3, out);
    }
  }
}

void Vga::scan_text(Frame& frame) const {
  // Attribute bit 7 blinks the character; the cursor and blinking share a 32-frame cycle.
  bool blink_phase_on = (frame_counter_ >> 4) & 1;
  int cursor = (crtc_[0x0E] << 8) | crtc_[0x0F];
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      uint8_t code = text_[size_t(row * 160 + column * 2)];
      uint8_t attribute = text_[size_t(row * 160 + column * 2 + 1)];
      // The background has three bits, since bit 7 is taken by blinking.
      uint8_t foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
      bool hidden = (attribute & 0x80) && !blink_phase_on;
      const uint8_t* glyph = cp437_glyph(code);
      // For these line-drawing codes the ninth dot repeats the eighth, so horizontal lines join
      // from cell to cell. Other characters leave it as background.
      bool line_graphics = code >= 0xC0 && code <= 0xDF;
      for (int y = 0; y < 16; ++y) {
        uint8_t bits = glyph[y];
        // A start line above the end line, or beyond 15, shows no cursor.
        bool cursor_line = row * 80 + column == cursor && blink_phase_on && y >= crtc_[0x0A] && y <= crtc_[0x0B];
        for (int x = 0; x < 9; ++x) {
          bool on = x < 8 ? (bits >> (7 - x)) & 1 : (line_graphics && (bits & 1));
          // The cursor is added last, so it shows even over a character that is blinked off.
          on = (on && !hidden) || cursor_line;
          put_rgb(frame, column * 9 + x, row * 16 + y, attribute_palette_[on ? foreground : background]);
        }
      }
    }
  }
}

}  // namespace machine
