// The command line of the show's program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/number_text.h"
#include "host/session/file_outputs.h"
#include "host/session/key_script.h"
#include "machine/sound_blaster_config.h"

namespace host {

// Where the virtual PC's Gravis UltraSound sits, or that it has none.
struct GusCard {
  bool present = true;
  uint16_t port = 0x240;
  uint8_t irq = 11;
};

struct ShowOptions {
  std::string directory = ".";
  bool directory_chosen = false;  // --dir; otherwise show_directory.h chooses
  std::string data_directory;     // installed data files the directory also shows, read-only
  bool headless = false;
  std::optional<double> until_seconds;
  std::vector<Shot> shots;
  std::optional<std::string> wav_path;
  std::vector<KeyAction> keys;
  uint64_t cpu_hz = 0;       // 0: the default
  bool cpu_unpaced = false;  // "max": as fast as the host
  int scale = 0;             // 0: the largest sharp size that fits the desktop
  bool fullscreen = false;
  bool stats = false;
  machine::SoundBlasterConfig sound_blaster;  // the virtual PC's card and its jumpers
  bool sound_blaster_fixed = false;           // --sound-blaster: the card stays as it says
  std::optional<GusCard> gus;                 // --gus: the same for the UltraSound
  bool setup_again = false;                   // --setup: the menus ask again
  std::optional<std::string> video_path;      // --video: .mp4 or .mkv
  int video_width = 1440;                     // --video-size: the file's picture, shown at 4:3
  int video_height = 1080;
};

enum class ParseOutcome { Run, Help, Version, Error };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::Run;
  ShowOptions options;
  std::string error;  // one line, for Error
};

ParseResult parse_show_options(const std::vector<std::string>& arguments);
std::string show_usage();

// Named processor speeds for --cpu, in cycles per second; "max" is handled by the caller.
std::optional<uint64_t> cpu_speed_by_name(const std::string& name);
// --sound-blaster MODEL[:PORT[:IRQ]]: pro, sb or none; a hex port 200..2F0 in steps of 10h; a
// line 2..15.
std::optional<machine::SoundBlasterConfig> sound_blaster_by_text(const std::string& text);
// --video-size WxH: even numbers, at most 7680x4320.
bool video_size_by_text(const std::string& text, int& width, int& height);
// --gus none|PORT[:IRQ], with the same ports and lines.
std::optional<GusCard> gus_by_text(const std::string& text);

}  // namespace host
