/*
 * Turns the command line into a PlayOptions and fills in what the user left open from one table of
 * devices. The parser stores what was given, so an unset option stays apart from a chosen one; the
 * device_ functions settle the rest when asked, by looking up the chosen device. An option such as
 * --rate may therefore come before or after the --device it refines. The same table supplies the
 * names that --device accepts.
 */
#include "host/play_options.h"

#include <cstdlib>
#include <utility>

#include "host/number_text.h"
#include "show/player/api.h"

namespace host {

namespace {

namespace sp = show::player;

// One device's name on the command line and its usual settings. A new device needs a PlayDevice
// value, a row in DEVICES and a mention in play_usage, which lists the names by hand.
struct DeviceEntry {
  const char* name;
  PlayDevice device;
  uint8_t code;
  uint8_t menu_bits;  // stereo and wide bits as the setup menu writes them
  uint16_t port;
  uint8_t irq;
  uint8_t rate_index;
};

// The Sound Blasters take the highest rate. The timer-driven outputs play one byte per timer
// period, the whole timer clocks nearest below the rate: at 38,461 Hz (divisor 31) the played
// rate is within 0.1 % of it, where 43,478 Hz (divisor 27) would play the song 1.6 % fast and
// sharp.
constexpr uint8_t HIGHEST_RATE = 17;
constexpr uint8_t TIMER_RATE = 14;

constexpr DeviceEntry DEVICES[] = {
    {"sb", PlayDevice::Sb, sp::DEVICE_SB, sp::DEVICE_WIDE_MIX_BIT, 0x220, 7, HIGHEST_RATE},
    {"sbpro", PlayDevice::SbPro, sp::DEVICE_SBPRO, sp::DEVICE_WIDE_MIX_BIT | sp::DEVICE_STEREO_BIT, 0x220, 7,
     HIGHEST_RATE},
    {"gus", PlayDevice::Gus, sp::DEVICE_GUS, 0, 0x240, 11, HIGHEST_RATE},
    {"lpt", PlayDevice::Lpt, sp::DEVICE_LPT_DAC, 0, 0x378, 0, TIMER_RATE},
    {"speaker", PlayDevice::Speaker, sp::DEVICE_SPEAKER, 0, 0x61, 0, TIMER_RATE},
    {"opl", PlayDevice::Opl, sp::DEVICE_OPL, 0, 0x388, 0, TIMER_RATE},
};

// The fallback is the sbpro row, found by position, so reordering DEVICES changes it. It is
// reached only for a PlayDevice value without a row.
const DeviceEntry& entry(PlayDevice device) {
  for (const DeviceEntry& e : DEVICES)
    if (e.device == device) return e;
  return DEVICES[1];
}

// A positive figure.
bool parse_double(const std::string& text, double& value) { return parse_decimal(text, value) && value > 0; }

}  // namespace

// Starts from the menu's bits for the device, then lets an explicit option set or clear one of
// them. The sbpro row begins with both bits: --mono clears the stereo bit and leaves the wide one,
// while --stereo changes nothing.
uint8_t device_byte(const PlayOptions& options) {
  const DeviceEntry& e = entry(options.device);
  uint8_t byte = e.code | e.menu_bits;
  // The optional itself is tested first: unset keeps the menu's bit, while --mono, which is set
  // but false, still clears it.
  if (options.stereo) byte = *options.stereo ? byte | sp::DEVICE_STEREO_BIT : byte & ~sp::DEVICE_STEREO_BIT;
  if (options.wide) byte = *options.wide ? byte | sp::DEVICE_WIDE_MIX_BIT : byte & ~sp::DEVICE_WIDE_MIX_BIT;
  return byte;
}

uint16_t device_port(const PlayOptions& options) { return options.port ? options.port : entry(options.device).port; }
uint8_t device_irq(const PlayOptions& options) { return options.irq ? *options.irq : entry(options.device).irq; }
uint8_t device_rate_index(const PlayOptions& options) {
  return options.rate_index ? *options.rate_index : entry(options.device).rate_index;
}
const char* device_name(PlayDevice device) { return entry(device).name; }

std::string play_usage() {
  return "usage: korvadin-play MODULE.s3m [--device sb|sbpro|gus|lpt|speaker|opl] [--rate INDEX]\n"
         "                    [--stereo|--mono] [--wide|--narrow] [--port HEX] [--irq N]\n"
         "                    [--seconds S] [--loop] [--wav FILE.wav] [--trace FILE] [--headless]\n"
         "                    [--help] [--version]\n"
         "\n"
         "  --device NAME   output device (default sbpro)\n"
         "  --rate INDEX    mixing rate index 0..17, 10,000 to 43,478 Hz (default 17; 14 for the\n"
         "                  timer-driven lpt, speaker and opl, whose timer plays it most closely)\n"
         "  --stereo/--mono two output bytes per frame, or one (default: as the setup menu sets it)\n"
         "  --wide/--narrow mix through 16-bit sums, or straight into the 8-bit ring\n"
         "  --port HEX      the card's base port (default 220 for the Sound Blasters)\n"
         "  --irq N         the card's interrupt line (default 7)\n"
         "  --seconds S     stop after S seconds (default: where the song starts to repeat)\n"
         "  --loop          play on where the song repeats\n"
         "  --wav FILE      write what the device plays (16-bit stereo)\n"
         "  --trace FILE    write the player's state once per tick\n"
         "  --headless      no audio device: render as fast as possible (with --wav)\n";
}

// Walks the arguments once, left to right, and stops at the first error, --help or --version. An
// earlier mistake therefore wins over a later --help, and nothing after --help is checked. A
// repeated option overwrites the earlier value, so --stereo --mono ends as mono.
PlayParseResult parse_play_options(const std::vector<std::string>& arguments) {
  PlayParseResult result;
  PlayOptions& options = result.options;
  auto fail = [&](std::string message) {
    result.outcome = PlayParseOutcome::Error;
    result.error = std::move(message);
    return result;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    std::string text;
    // Takes the next argument as this option's value and moves i past it, so the loop does not
    // read it as an option. It takes whatever comes: in "--wav --loop" the file name is --loop. At
    // the end of the list it returns false and leaves i alone.
    auto value = [&]() {
      if (i + 1 >= arguments.size()) return false;
      text = arguments[++i];
      return true;
    };
    unsigned long number = 0;
    if (option == "--help" || option == "-h") {
      result.outcome = PlayParseOutcome::Help;
      return result;
    } else if (option == "--version") {
      result.outcome = PlayParseOutcome::Version;
      return result;
    } else if (option == "--headless") {
      options.headless = true;
    } else if (option == "--loop") {
      options.loop = true;
    } else if (option == "--stereo" || option == "--mono") {
      options.stereo = option == "--stereo";
    } else if (option == "--wide" || option == "--narrow") {
      options.wide = option == "--wide";
    } else if (option == "--device") {
      if (!value()) return fail("--device needs a name");
      bool known = false;
      for (const DeviceEntry& e : DEVICES)
        if (text == e.name) options.device = e.device, known = true;
      if (!known) return fail("--device: unknown device '" + text + "'");
    } else if (option == "--rate") {
      // value() fills text, so it has to run before the parse; || keeps that order and skips the
      // parse when no argument is left.
      if (!value() || !parse_unsigned(text, 10, sp::MIX_RATE_COUNT - 1, number))
        return fail("--rate needs an index from 0 to 17");
      options.rate_index = uint8_t(number);
    } else if (option == "--port") {
      // Read as hexadecimal, so 220 means 0x220 (544).
      if (!value() || !parse_unsigned(text, 16, 0xFFFF, number) || number == 0)
        return fail("--port needs a hexadecimal port such as 220");
      options.port = uint16_t(number);
    } else if (option == "--irq") {
      if (!value() || !parse_unsigned(text, 10, 15, number)) return fail("--irq needs a line from 0 to 15");
      options.irq = uint8_t(number);
    } else if (option == "--seconds") {
      double seconds;
      if (!value() || !parse_double(text, seconds)) return fail("--seconds needs a positive number");
      options.seconds = seconds;
    } else if (option == "--wav") {
      if (!value() || text.empty()) return fail("--wav needs a file name");
      options.wav_path = text;
    } else if (option == "--trace") {
      if (!value() || text.empty()) return fail("--trace needs a file name");
      options.trace_path = text;
    } else if (!option.empty() && option[0] == '-') {
      // Whatever is left with a leading dash ends here, a lone "-" too, so a mistyped option is
      // not taken for a module name.
      return fail("unknown option '" + option + "'");
    } else if (options.module_path.empty()) {
      options.module_path = option;
    } else {
      return fail("more than one module given ('" + option + "')");
    }
  }
  // Checked after the loop, since the module may stand anywhere among the options.
  if (options.module_path.empty()) return fail("no module given");
  return result;
}

}  // namespace host
