// SoundConfig: the six bytes of "korvadin.cfg", which are also the record the settings are kept
// in: format byte, device code, mixing-rate code, interrupt line, port base (little-endian).
#pragma once

#include <array>
#include <cstdint>

namespace show {

constexpr const char* CONFIG_FILE_NAME = "korvadin.cfg";
constexpr uint8_t CONFIG_FORMAT_BYTE = 0x01;
constexpr uint16_t CONFIG_BYTES = 6;

struct SoundConfig {
  enum Offset : uint8_t { FORMAT = 0, DEVICE = 1, RATE = 2, IRQ = 3, PORT_LOW = 4, PORT_HIGH = 5 };

  // 01h and five zero bytes until the file or the menus say otherwise.
  std::array<uint8_t, CONFIG_BYTES> bytes{CONFIG_FORMAT_BYTE, 0, 0, 0, 0, 0};

  uint8_t device_code() const { return bytes[DEVICE]; }
  uint8_t rate_code() const { return bytes[RATE]; }
  uint8_t irq() const { return bytes[IRQ]; }
  uint16_t port() const { return uint16_t(bytes[PORT_LOW] | (bytes[PORT_HIGH] << 8)); }

  void set_device_code(uint8_t code) { bytes[DEVICE] = code; }
  void set_rate_code(uint8_t code) { bytes[RATE] = code; }
  void set_irq(uint8_t line) { bytes[IRQ] = line; }
  void set_port(uint16_t port) {
    bytes[PORT_LOW] = uint8_t(port);
    bytes[PORT_HIGH] = uint8_t(port >> 8);
  }
};

// Opens "korvadin.cfg" for reading and writing and reads its first six bytes over `config`; a
// shorter file replaces only as many. False when the file cannot be opened (missing, or marked
// read-only).
bool read_sound_config(SoundConfig& config);
// Creates "korvadin.cfg" and writes the six bytes; failures are not reported, so the settings
// then hold for this run only.
void write_sound_config(const SoundConfig& config);

}  // namespace show
