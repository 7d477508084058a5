// The command line of korvadin-play, the module player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class PlayDevice { Sb, SbPro, Gus, Lpt, Speaker, Opl };

struct PlayOptions {
  std::string module_path;
  PlayDevice device = PlayDevice::SbPro;
  std::optional<uint8_t> rate_index;  // unset: the device's usual rate (device_rate_index)
  std::optional<bool> stereo;         // unset: as the setup menu writes it for the device
  std::optional<bool> wide;
  uint16_t port = 0;  // 0: the device's usual port
  std::optional<uint8_t> irq;
  std::optional<double> seconds;
  bool loop = false;
  std::optional<std::string> wav_path;
  std::optional<std::string> trace_path;
  bool headless = false;
};

// PlayerInit's AH: the device code with the stereo and wide-mix bits.
uint8_t device_byte(const PlayOptions& options);
uint16_t device_port(const PlayOptions& options);
uint8_t device_irq(const PlayOptions& options);
uint8_t device_rate_index(const PlayOptions& options);
const char* device_name(PlayDevice device);

enum class PlayParseOutcome { Run, Help, Version, Error };

struct PlayParseResult {
  PlayParseOutcome outcome = PlayParseOutcome::Run;
  PlayOptions options;
  std::string error;  // one line, for Error
};

PlayParseResult parse_play_options(const std::vector<std::string>& arguments);
std::string play_usage();

}  // namespace host
