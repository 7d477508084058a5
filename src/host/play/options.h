// The command line of korvadin-play, the module player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/play/key_script.h"

namespace host {

enum class PlayDevice { Sb, SbPro, Gus, Lpt, Speaker, Opl };

// Without --seconds a headless render stops here, so that a song which runs for hours before
// it repeats cannot fill the disk.
constexpr double HEADLESS_CAP_SECONDS = 30 * 60;

struct PlayOptions {
  std::vector<std::string> inputs;  // module files and directories of them, in the order given
  PlayDevice device = PlayDevice::SbPro;
  std::optional<uint8_t> rate_index;  // unset: the device's usual rate (device_rate_index)
  std::string rate_note;              // said once when --rate HZ took the nearest rate of the table
  std::optional<bool> stereo;         // unset: as the setup menu writes it for the device
  std::optional<bool> wide;
  uint16_t port = 0;  // 0: the device's usual port
  std::optional<uint8_t> irq;
  std::optional<double> seconds;
  double headless_cap_seconds = HEADLESS_CAP_SECONDS;
  bool loop = false;
  bool shuffle = false;
  std::optional<std::string> wav_path;
  std::optional<std::string> wav_dir;
  std::optional<std::string> trace_path;
  bool headless = false;
  bool info = false;
  bool quiet = false;
  bool stats = false;             // the audio device's figures on stderr at the end
  std::vector<ScriptedKey> keys;  // --keys: pressed at set times of each module's play
};

// PlayerInit's AH: the device code with the stereo and wide-mix bits.
uint8_t device_byte(const PlayOptions& options);
uint16_t device_port(const PlayOptions& options);
uint8_t device_irq(const PlayOptions& options);
uint8_t device_rate_index(const PlayOptions& options);
const char* device_name(PlayDevice device);
bool device_is_card(PlayDevice device);  // a card with a port and a line of its own
// The player's output frames per second: the table rate, halved in stereo.
uint16_t device_mix_rate(const PlayOptions& options);

enum class PlayParseOutcome { Run, Help, Version, Error };

struct PlayParseResult {
  PlayParseOutcome outcome = PlayParseOutcome::Run;
  PlayOptions options;
  std::string error;  // one line, for Error
};

PlayParseResult parse_play_options(const std::vector<std::string>& arguments);
std::string play_usage();

}  // namespace host
