// The VGA: display memory at A000h (mode 13h chained, mode 0Dh planar) and B800h (text), the
// DAC, the Sequencer map mask, the CRTC and Input Status 1 with its 70 Hz retrace. It tells a
// front end when each vertical retrace starts; the picture (400 lines, palette applied) is built
// only when someone asks for it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/clock.h"
#include "machine/frame.h"
#include "machine/port_bus.h"
#include "machine/zeroed_memory.h"

namespace machine {

class Vga {
 public:
  static constexpr int64_t DOT_CLOCK_HZ = 25'175'000;
  static constexpr int64_t DOTS_PER_LINE = 800;
  static constexpr int64_t LINES_PER_FRAME = 449;
  static constexpr int64_t DISPLAYED_LINES = 400;
  static constexpr int64_t RETRACE_START_LINE = 412;
  static constexpr int64_t RETRACE_LINES = 2;
  static constexpr int64_t DOTS_PER_FRAME = DOTS_PER_LINE * LINES_PER_FRAME;
  static constexpr int64_t DISPLAYED_DOTS = 640;

  enum class Mode : uint8_t { Text = 0x03, Planar16 = 0x0D, Chained256 = 0x13 };

  Vga(Clock& clock, PortBus& bus);

  // BIOS mode set: default registers and palette; display memory cleared unless asked not to.
  void set_mode(uint8_t mode, bool clear = true);
  Mode mode() const { return mode_; }

  // Display memory, by linear address from A0000h to BFFFFh.
  uint8_t read(uint32_t address);
  void write(uint32_t address, uint8_t value);
  // The same as write() for each of `count` bytes from `address` on, all inside the graphics
  // window A0000h-AFFFFh: a block copy in the chained mode, where a byte is a pixel.
  void write_block(uint32_t address, const uint8_t* bytes, size_t count);

  // Time of the start of retrace number `n` (counted from power-on).
  static Time retrace_start(int64_t n);
  Frame scan_out() const;
  int64_t frames_scanned() const { return frame_counter_; }

  // The text cursor as the BIOS sets it (CRTC 0Eh/0Fh).
  void set_cursor(int row, int column);

  // Changes whenever what scan_out() would show may have changed (display memory, registers,
  // the DAC, the text blink phase), so a front end can leave an unchanged screen alone.
  uint64_t picture_version() const { return changes_; }

  // Called at the start of each vertical retrace.
  std::function<void()> on_retrace;

  uint8_t crtc(int index) const { return crtc_[index]; }
  uint8_t sequencer(int index) const { return sequencer_[index]; }
  const std::array<uint8_t, 768>& dac() const { return dac_; }

 private:
  uint8_t read_status();
  Time status_steady_until(uint8_t mask) const;
  void write_port(uint16_t port, uint8_t value);
  uint8_t read_port(uint16_t port);
  void retrace();
  void load_default_palette();
  void clear_text();
  void scan_text(Frame& frame) const;
  void scan_graphics(Frame& frame) const;
  void put_rgb(Frame& frame, int x, int y, uint8_t dac_index) const;
  void write_planar(uint32_t offset, uint8_t value);

  Clock& clock_;
  Mode mode_ = Mode::Text;
  ZeroedMemory planes_;        // 4 planes of 64 KB; chained mode uses plane 0 linearly
  std::vector<uint8_t> text_;  // B800:0000..7FFF
  std::array<uint8_t, 768> dac_{};
  std::array<uint8_t, 16> attribute_palette_{};
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  int dac_write_step_ = 0, dac_read_step_ = 0;
  std::array<uint8_t, 0x19> crtc_{};
  uint8_t crtc_index_ = 0;
  std::array<uint8_t, 5> sequencer_{};
  uint8_t sequencer_index_ = 0;
  std::array<uint8_t, 9> graphics_{};
  uint8_t graphics_index_ = 0;
  std::array<uint8_t, 4> latches_{};  // one byte per plane, loaded by every planar CPU read
  int64_t frame_counter_ = 0;
  uint64_t changes_ = 0;  // counts writes that can change the picture
  Clock::Event retrace_event_{clock_, Clock::call<&Vga::retrace>, this};
  std::vector<PortBus::Claim> ports_;
};

}  // namespace machine
