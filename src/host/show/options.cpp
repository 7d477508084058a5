/*
 * Turns the command line into a ShowOptions in one pass from left to right. Small text parsers
 * handle the speeds, card places and picture sizes, and report refusal by an empty optional or
 * false; parse_show_options() turns that into a one-line error. Nothing is opened or created here,
 * so clashes between files and missing directories are left to the caller.
 */
#include "host/show/options.h"

#include <cstdlib>
#include <utility>

#include "host/media/video_encoder.h"
#include "host/number_text.h"
#include "machine/costs.h"

namespace host {

namespace {

struct NamedSpeed {
  const char* name;
  uint64_t hz;
};

// The rate is not always the number in the name: 486dx33 gives 66,000,000 and pentium90 gives
// 180,000,000, whereas the plain figure 33 gives 33,000,000.
constexpr NamedSpeed CPU_SPEEDS[] = {
    {"386sx16", 16'000'000},     {"386dx33", 33'000'000},
    {"486dx33", 33'000'000 * 2}, {"486dx2-66", machine::DEFAULT_CPU_HZ},
    {"pentium90", 180'000'000},
};

}  // namespace

// Names are compared exactly, including case, before the text is tried as a number. "max" is
// neither, so the caller has to test for it first.
std::optional<uint64_t> cpu_speed_by_name(const std::string& name) {
  for (const NamedSpeed& speed : CPU_SPEEDS)
    if (name == speed.name) return speed.hz;
  // A plain figure in MHz also works.
  double mhz;
  // Fractions are allowed: 12.5 gives 12,500,000 cycles per second. The range test keeps zero,
  // negative and huge figures away from the conversion to an unsigned integer.
  if (parse_decimal(name, mhz) && mhz >= 1 && mhz <= 2000) return uint64_t(mhz * 1e6);
  return std::nullopt;
}

namespace {}  // namespace

namespace {

// PORT[:IRQ] of a card: a hex port 200..2F0 in steps of 10h, a line 2..15; what is not given
// keeps its value.
bool card_place_by_text(const std::string& text, uint16_t& port, uint8_t& irq) {
  size_t colon = text.find(':');
  std::string port_text = text.substr(0, colon);
  unsigned long port_value = 0;
  if (!parse_unsigned(port_text, 16, 0xFFFF, port_value) || !is_card_port(port_value)) return false;
  // Written before the line is checked, so a false return can leave a new port with the old line;
  // both callers throw the card away in that case.
  port = uint16_t(port_value);
  if (colon == std::string::npos) return true;
  std::string line = text.substr(colon + 1);
  unsigned long line_value = 0;
  if (!parse_unsigned(line, 10, 0xFF, line_value) || !is_card_line(line_value)) return false;
  irq = uint8_t(line_value);
  return true;
}

}  // namespace

// Splits at the first colon only, leaving the rest for card_place_by_text(): "sb:240:5" gives the
// model "sb" and the place "240:5". Parts not given keep the defaults of SoundBlasterConfig, so
// "pro" alone is a complete answer.
std::optional<machine::SoundBlasterConfig> sound_blaster_by_text(const std::string& text) {
  machine::SoundBlasterConfig card;
  size_t first_colon = text.find(':');
  std::string model = text.substr(0, first_colon);
  if (model == "pro") {
    card.model = machine::SoundBlasterModel::Pro;
  } else if (model == "sb") {
    card.model = machine::SoundBlasterModel::Sb2;
  } else if (model == "none") {
    card.model = machine::SoundBlasterModel::None;
    // A missing card has no place, so "none:220" is refused rather than its port being ignored.
    return first_colon == std::string::npos ? std::optional(card) : std::nullopt;
  } else {
    return std::nullopt;
  }
  if (first_colon == std::string::npos) return card;
  if (!card_place_by_text(text.substr(first_colon + 1), card.base_port, card.irq)) return std::nullopt;
  return card;
}

std::optional<GusCard> gus_by_text(const std::string& text) {
  GusCard card;
  if (text == "none") {
    card.present = false;
    return card;
  }
  if (!card_place_by_text(text, card.port, card.irq)) return std::nullopt;
  return card;
}

// Writes width and height only when the whole text is accepted, so a refused size leaves the
// caller's values as they were.
bool video_size_by_text(const std::string& text, int& width, int& height) {
  // The smallest picture an encoder takes, the largest it has a level for; H.264 at 4:2:0
  // wants whole pairs of pixels.
  constexpr unsigned long SMALLEST = 16, WIDEST = 7680, TALLEST = 4320;
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  unsigned long w = 0, h = 0;
  // The upper limits are enforced by the parser's own maximum; the lower limit and evenness are
  // checked next. "1440x1080" passes, while "1441x1080" fails for its odd width.
  if (!parse_unsigned(text.substr(0, x), 10, WIDEST, w) || !parse_unsigned(text.substr(x + 1), 10, TALLEST, h))
    return false;
  if (w < SMALLEST || h < SMALLEST || w % 2 != 0 || h % 2 != 0) return false;
  width = int(w);
  height = int(h);
  return true;
}

// The names, ranges and defaults are typed out here by hand. A change to CPU_SPEEDS, to the
// defaults in options.h or to a limit in a parser needs the same change in this text.
std::string show_usage() {
  return "usage: korvadin [--dir DIR] [--headless] [--until SECONDS] [--shot SECONDS:FILE.png]...\n"
         "                [--wav FILE.wav] [--keys SCRIPT] [--cpu SPEED] [--scale N] [--fullscreen] [--stats]\n"
         "                [--sound-blaster MODEL[:PORT[:IRQ]]] [--gus none|PORT[:IRQ]] [--setup]\n"
         "                [--video FILE.mp4|FILE.mkv] [--video-size WxH]\n"
         "                [--help] [--version]\n"
         "\n"
         "  --dir DIR              the show's current directory (data files, korvadin.cfg)\n"
         "  --headless             no window and no sound device; reproducible, as fast as possible\n"
         "  --until SECONDS        end the run after that much show time (headless without it: at\n"
         "                         the end of the last clip's first pass); times up to 1000000\n"
         "  --shot SECONDS:FILE    write the screen at that show time as a PNG (repeatable)\n"
         "  --wav FILE             write everything the sound devices play (16-bit stereo; - or a\n"
         "                         pipe streams it)\n"
         "  --keys SCRIPT          scripted keys: SECONDS:ACTION:KEY;... with ACTION down, up or tap\n"
         "                         and KEY esc enter up down rshift lshift ctrl space, a letter or digit\n"
         "  --cpu SPEED            386sx16, 386dx33, 486dx33, 486dx2-66 (default), pentium90,\n"
         "                         a figure in MHz, or max (as fast as the host)\n"
         "  --scale N              window size as a multiple of 640x480 (default: the largest sharp\n"
         "                         4:3 size that fits the desktop)\n"
         "  --fullscreen           start in full screen (Alt+Enter toggles)\n"
         "  --stats                at exit, on stderr: pictures presented and skipped, audio\n"
         "                         underruns and latency, processor time per second of show\n"
         "  --sound-blaster CARD   the PC's Sound Blaster: pro (default), sb or none, then optionally\n"
         "                         :PORT (hex, 200..2F0, default 220) and :IRQ (2..15, default 7)\n"
         "  --gus CARD             the PC's Gravis UltraSound: none, or PORT (hex) and optionally :IRQ\n"
         "                         (default 240:11); without these two options the cards follow\n"
         "                         the setup's answers in korvadin.cfg\n"
         "  --setup                show the setup menus again and rewrite korvadin.cfg\n"
         "  --video FILE           record pictures and sound: .mp4 (H.264 and AAC) or .mkv (lossless\n"
         "                         FFV1 and FLAC)\n"
         "  --video-size WxH       the recorded picture's size, shown at 4:3 (default 1440x1080)\n"
         "\n"
         "Keys in the show: Right Shift held during the title pictures ends it; Shift and Ctrl tilt\n"
         "the objects of the 3D scene; Escape ends the 3D scene and, in the last clip, the show.\n"
         "In the window: F12 saves the picture as shown (korvadin-NNN.png, 4:3), Ctrl+F5 starts or\n"
         "stops recording a video, Alt+Enter toggles full screen, and Ctrl+F9 ends the show at once.\n";
}

// The first error, --help or --version ends the pass, so "--help --bogus" shows the help while
// "--bogus --help" is an error. Repeated --shot and --keys options add up; a repeated --wav or
// --video replaces the earlier one. With no arguments the result is Run with the defaults.
ParseResult parse_show_options(const std::vector<std::string>& arguments) {
  ParseResult result;
  ShowOptions& options = result.options;
  // Returns a copy of the result with the options read so far still in it, so callers must look at
  // the outcome before using them.
  auto fail = [&](std::string message) {
    result.outcome = ParseOutcome::Error;
    result.error = std::move(message);
    return result;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // An option's value is the next argument, unless that is an option itself: "--wav --headless"
    // is a missing file name, not a file called "--headless" (write ./--headless for that).
    auto value = [&](std::string& out) {
      // Only a leading "--" marks an option, so a single "-" still passes as a value, which --wav
      // needs for streaming.
      if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0) return false;
      // Moves the loop's own index on, so the value is not read again as an option.
      out = arguments[++i];
      return true;
    };
    std::string text;
    if (option == "--help" || option == "-h") {
      result.outcome = ParseOutcome::Help;
      return result;
    } else if (option == "--") {
      // The end of the options, by custom; the show takes no file names after it.
      if (i + 1 < arguments.size())
        return fail("korvadin takes no arguments, only options: '" + arguments[i + 1] + "'");
    } else if (option == "--version") {
      result.outcome = ParseOutcome::Version;
      return result;
    } else if (option == "--headless") {
      options.headless = true;
    } else if (option == "--fullscreen") {
      options.fullscreen = true;
    } else if (option == "--stats") {
      options.stats = true;
    } else if (option == "--dir") {
      // An empty argument counts as a value, hence the second test.
      if (!value(options.directory) || options.directory.empty()) return fail("--dir needs a directory");
      // Needed because "--dir ." gives the same text as the default; only this flag tells the two
      // apart.
      options.directory_chosen = true;
    } else if (option == "--until") {
      double seconds;
      if (!value(text) || !parse_seconds_up_to_most(text, seconds))
        return fail("--until needs a number of seconds, at most 1000000");
      options.until_seconds = seconds;
    } else if (option == "--shot") {
      if (!value(text)) return fail("--shot needs SECONDS:FILE.png");
      size_t colon = text.find(':');
      double seconds;
      // Only the first colon divides, so a file name may contain more of them: "5:a:b.png" is
      // second 5 and the file "a:b.png". "5:" has nothing after the colon and is refused.
      if (colon == std::string::npos || !parse_seconds_up_to_most(text.substr(0, colon), seconds) ||
          colon + 1 >= text.size())
        return fail("--shot needs SECONDS:FILE.png with at most 1000000 seconds, not '" + text + "'");
      options.shots.push_back({seconds, text.substr(colon + 1)});
    } else if (option == "--wav") {
      if (!value(text) || text.empty()) return fail("--wav needs a file name");
      options.wav_path = text;
    } else if (option == "--keys") {
      if (!value(text)) return fail("--keys needs a script");
      std::string error;
      auto keys = parse_key_script(text, error);
      if (!keys) return fail("--keys: " + error);
      // Actions are joined in command-line order; they are not sorted by time here.
      options.keys.insert(options.keys.end(), keys->begin(), keys->end());
    } else if (option == "--cpu") {
      if (!value(text)) return fail("--cpu needs a speed");
      if (text == "max") {
        options.cpu_unpaced = true;
        options.cpu_hz = machine::MAX_CPU_HZ;
      } else if (auto hz = cpu_speed_by_name(text)) {
        options.cpu_hz = *hz;
      } else {
        return fail("--cpu: unknown speed '" + text + "'");
      }
    } else if (option == "--sound-blaster") {
      std::optional<machine::SoundBlasterConfig> card;
      // The order matters: the text is parsed only once a value was found, and the card is copied
      // into the options only after both succeed.
      if (!value(text) || !(card = sound_blaster_by_text(text)))
        return fail("--sound-blaster needs pro, sb or none, then :PORT (200..2F0) and :IRQ (2..15)");
      options.sound_blaster = *card;
      // sound_blaster always holds some card, so this flag records that the user chose it. The
      // UltraSound needs no flag, as its optional is empty until --gus is given.
      options.sound_blaster_fixed = true;
    } else if (option == "--gus") {
      if (!value(text) || !(options.gus = gus_by_text(text)))
        return fail("--gus needs none, or a PORT (200..2F0) and optionally :IRQ (2..15)");
    } else if (option == "--video") {
      // Checking the ending here refuses an unknown container before the run begins.
      if (!value(text) || !video_container_for(text)) return fail("--video needs a file name ending in .mp4 or .mkv");
      options.video_path = text;
    } else if (option == "--video-size") {
      if (!value(text) || !video_size_by_text(text, options.video_width, options.video_height))
        return fail("--video-size needs WIDTHxHEIGHT, even numbers up to 7680x4320");
    } else if (option == "--setup") {
      options.setup_again = true;
    } else if (option == "--scale") {
      double scale;
      // The range is tested before the conversion to int, which is undefined for values that do
      // not fit. The last comparison refuses fractions: 2.5 becomes 2 and no longer matches.
      if (!value(text) || !parse_decimal(text, scale) || scale < 1 || scale > 8 || scale != int(scale))
        return fail("--scale needs a whole number from 1 to 8");
      options.scale = int(scale);
    } else {
      return fail("unknown option '" + option + "'");
    }
  }
  return result;
}

}  // namespace host
