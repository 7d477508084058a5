/*
 * Turns the argument list into PlayOptions and works out the device settings they come to.
 * parse_play_options goes through the arguments once, checking values as it meets them, and leaves
 * conflicts between options to check_together at the end. Options not given stay unset, and the
 * device functions fill them from the DEVICES table when asked, so --rate may stand before or
 * after --device. The first error ends the parse, as do --help and --version, without a look at
 * later arguments.
 */
#include "host/play/options.h"

#include <cstdlib>
#include <utility>

#include "host/number_text.h"
#include "show/player/api.h"

namespace host {

namespace {

namespace sp = show::player;

// The defaults of one output device. Port, irq and rate_index count only where the command line
// gave none, while menu_bits are the starting point that the stereo and wide options then change.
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

// The names are what --device accepts. The order matters in one place: entry() falls back to the
// second row.
constexpr DeviceEntry DEVICES[] = {
    {"sb", PlayDevice::Sb, sp::DEVICE_SB, sp::DEVICE_WIDE_MIX_BIT, 0x220, 7, HIGHEST_RATE},
    {"sbpro", PlayDevice::SbPro, sp::DEVICE_SBPRO, sp::DEVICE_WIDE_MIX_BIT | sp::DEVICE_STEREO_BIT, 0x220, 7,
     HIGHEST_RATE},
    {"gus", PlayDevice::Gus, sp::DEVICE_GUS, 0, 0x240, 11, HIGHEST_RATE},
    {"lpt", PlayDevice::Lpt, sp::DEVICE_LPT_DAC, 0, 0x378, 0, TIMER_RATE},
    {"speaker", PlayDevice::Speaker, sp::DEVICE_SPEAKER, 0, 0x61, 0, TIMER_RATE},
    {"opl", PlayDevice::Opl, sp::DEVICE_OPL, 0, 0x388, 0, TIMER_RATE},
};

const DeviceEntry& entry(PlayDevice device) {
  for (const DeviceEntry& e : DEVICES)
    if (e.device == device) return e;
  // Reached only for a value that has no row; index 1 is sbpro, the same device PlayOptions starts
  // with.
  return DEVICES[1];
}

// A positive figure, at most MOST_SECONDS.
bool parse_seconds(const std::string& text, double& value) {
  return parse_decimal(text, value) && value > 0 && value <= MOST_SECONDS;
}

// Rates in Hz that --rate takes, beside the indexes of the table.
constexpr unsigned long RATE_HZ_LOWEST = 1000;
constexpr unsigned long RATE_HZ_HIGHEST = 200000;

// Scans for the smallest distance, and the strict comparison leaves a tie with the lower index.
// The casts to long keep the difference signed, so a table rate below hz does not wrap. For 44100
// the top entry, 43,478, is 622 away and wins with index 17.
uint8_t nearest_rate_index(unsigned long hz) {
  uint8_t best = 0;
  for (uint8_t i = 1; i < sp::MIX_RATE_COUNT; ++i)
    if (std::labs(long(sp::MIX_RATES[i].rate_hz) - long(hz)) < std::labs(long(sp::MIX_RATES[best].rate_hz) - long(hz)))
      best = i;
  return best;
}

std::string thousands(unsigned long value) {
  // Works from the right, so an inserted comma does not shift the places still to come: 1234567
  // gets one at 4 and then at 1, giving 1,234,567. With three digits or fewer the loop does not
  // run.
  std::string digits = std::to_string(value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

// What a whole command line says that no single option can check.
std::string check_together(const PlayOptions& options, bool port_given) {
  // An empty return means no conflict. The tests run in order and the first that applies gives the
  // message, so the later ones can count on the earlier: at the port and line checks the device is
  // known to be a card.
  if (options.inputs.empty()) return "no module given";
  if (options.wav_path && options.wav_dir) return "--wav and --wav-dir: give one of them";
  if (options.headless && !options.info && !options.wav_path && !options.wav_dir && !options.trace_path)
    return "--headless plays nothing aloud: give --wav FILE, --wav-dir DIR or --trace FILE";
  if (options.inputs.size() > 1 && (options.wav_path || options.trace_path))
    return std::string(options.wav_path ? "--wav" : "--trace") +
           " writes one module's file: with several modules use --wav-dir DIR";
  if (!device_is_card(options.device) && (port_given || options.irq))
    return std::string("--port and --irq belong to the cards (sb, sbpro, gus); the ") + device_name(options.device) +
           " output has its fixed place";
  if (port_given && !is_card_port(options.port)) return "--port: a card sits at 200 to 2F0 in steps of 10";
  if (options.irq && !is_card_line(*options.irq)) return "--irq: a card's line is 2 to 15";
  return "";
}

}  // namespace

// Starts from the table's code and menu bits, then lets an option that was given set or clear its
// bit. For sbpro, --mono clears the stereo bit and leaves the wide bit set; for sb, --stereo adds
// the stereo bit. An unset option leaves the table's choice alone.
uint8_t device_byte(const PlayOptions& options) {
  const DeviceEntry& e = entry(options.device);
  uint8_t byte = e.code | e.menu_bits;
  if (options.stereo) byte = *options.stereo ? byte | sp::DEVICE_STEREO_BIT : byte & ~sp::DEVICE_STEREO_BIT;
  if (options.wide) byte = *options.wide ? byte | sp::DEVICE_WIDE_MIX_BIT : byte & ~sp::DEVICE_WIDE_MIX_BIT;
  return byte;
}

// Port 0 can stand for "not given" because the parser refuses --port 0.
uint16_t device_port(const PlayOptions& options) { return options.port ? options.port : entry(options.device).port; }
uint8_t device_irq(const PlayOptions& options) { return options.irq ? *options.irq : entry(options.device).irq; }
uint8_t device_rate_index(const PlayOptions& options) {
  return options.rate_index ? *options.rate_index : entry(options.device).rate_index;
}
const char* device_name(PlayDevice device) { return entry(device).name; }
// Decides where --port and --irq are allowed; a new device with a port and line to choose has to
// be added here as well as in DEVICES.
bool device_is_card(PlayDevice device) {
  return device == PlayDevice::Sb || device == PlayDevice::SbPro || device == PlayDevice::Gus;
}
uint16_t device_mix_rate(const PlayOptions& options) {
  // The index is not checked here: the parser stores only indexes below MIX_RATE_COUNT, and other
  // callers must do the same. Stereo is read from the finished device byte, so the table's default
  // counts too: plain sbpro takes 43,478 Hz and yields 21,739 frames a second.
  uint16_t rate = sp::MIX_RATES[device_rate_index(options)].rate_hz;
  return (device_byte(options) & sp::DEVICE_STEREO_BIT) ? uint16_t(rate / 2) : rate;
}

std::string play_usage() {
  return "usage: korvadin-play MODULE.s3m|DIR... [--device sb|sbpro|gus|lpt|speaker|opl]\n"
         "                    [--rate INDEX|HZ] [--stereo|--mono] [--wide|--narrow] [--port HEX]\n"
         "                    [--irq N] [--seconds S] [--loop] [--shuffle] [--wav FILE.wav]\n"
         "                    [--wav-dir DIR] [--trace FILE] [--headless] [--info] [--quiet]\n"
         "                    [--stats] [--keys SCRIPT] [--help] [--version] [--] MODULE...\n"
         "\n"
         "  MODULE|DIR      modules play in the order given; a directory plays its .s3m files,\n"
         "                  sorted by name\n"
         "  --device NAME   output device (default sbpro)\n"
         "  --rate INDEX|HZ mixing rate index 0..17, 10,000 to 43,478 Hz, or a rate in Hz, which\n"
         "                  takes the nearest of the table (default 17; 14 for the timer-driven\n"
         "                  lpt, speaker and opl, whose timer plays it most closely)\n"
         "  --stereo/--mono two output bytes per frame, or one (default: as the setup menu sets it)\n"
         "  --wide/--narrow mix through 16-bit sums, or straight into the 8-bit ring\n"
         "  --port HEX      the card's base port, 200 to 2F0 (default 220; 240 for gus)\n"
         "  --irq N         the card's interrupt line, 2 to 15 (default 7; 11 for gus)\n"
         "  --seconds S     stop each module after S seconds (default: where its song starts to\n"
         "                  repeat; a headless render stops after 30 minutes at most)\n"
         "  --loop          play for ever: one module plays on where its song repeats, a list of\n"
         "                  several starts again after its last module\n"
         "  --shuffle       play the modules in a random order\n"
         "  --wav FILE      write what the device plays (16-bit stereo), for one module\n"
         "  --wav-dir DIR   write one WAV per module into DIR, named after the module: NAME.wav\n"
         "                  (NAME-2.wav and so on when two modules share a name)\n"
         "  --trace FILE    write the player's state once per tick, for one module\n"
         "  --headless      no audio device: render as fast as possible (needs --wav, --wav-dir\n"
         "                  or --trace)\n"
         "  --info          describe each module (title, channels, orders, instruments, length)\n"
         "                  on stdout without playing it\n"
         "  --quiet         no display on the terminal\n"
         "  --stats         at the end, on stderr: the audio device's underruns, holes and latency\n"
         "  --keys SCRIPT   press keys at set times of each module's play, headless too:\n"
         "                  SECONDS:KEY;... with KEY right, left, pageup, pagedown, esc or a\n"
         "                  key's character (, . 1 ... 0 q n p + -)\n"
         "\n"
         "keys while playing on a terminal: space pause, left/right previous/next order,\n"
         ", and . (or page up/down) 10 s back/forward, 1-9 and 0 mute channel 1-10,\n"
         "n/p next/previous module, +/- louder/softer, v pattern view, m the song's message,\n"
         "h or ? help, q or Esc quit\n";
}

PlayParseResult parse_play_options(const std::vector<std::string>& arguments) {
  PlayParseResult result;
  PlayOptions& options = result.options;
  // Returns a copy of result, so that "return fail(...)" leaves the parser in one step with the
  // options read so far and the message.
  auto fail = [&](std::string message) {
    result.outcome = PlayParseOutcome::Error;
    result.error = std::move(message);
    return result;
  };
  bool port_given = false;
  bool only_modules = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    std::string text;
    // An option's value is the next argument, unless that is another option.
    auto value = [&]() {
      // "-" alone is a value: the standard output.
      if (i + 1 >= arguments.size() || (arguments[i + 1].rfind("-", 0) == 0 && arguments[i + 1] != "-")) return false;
      // Moving i on here keeps the loop from reading the value again as an option or a module. A
      // value with a leading dash is not taken, so "--seconds -5" fails as if the number were
      // absent.
      text = arguments[++i];
      return true;
    };
    unsigned long number = 0;
    // After "--" a name may start with a dash. The test for an empty argument comes before
    // option[0] is looked at, and an empty one is kept as an input. A lone "-" is no module: it
    // falls through to the unknown options.
    if (only_modules || option.empty() || option[0] != '-') {
      options.inputs.push_back(option);
    } else if (option == "--") {
      only_modules = true;
    } else if (option == "--help" || option == "-h") {
      result.outcome = PlayParseOutcome::Help;
      return result;
    } else if (option == "--version") {
      result.outcome = PlayParseOutcome::Version;
      return result;
    } else if (option == "--headless") {
      options.headless = true;
    } else if (option == "--loop") {
      options.loop = true;
    } else if (option == "--shuffle") {
      options.shuffle = true;
    } else if (option == "--info") {
      options.info = true;
    } else if (option == "--quiet") {
      options.quiet = true;
    } else if (option == "--stats") {
      options.stats = true;
    } else if (option == "--stereo" || option == "--mono") {
      // Stores true or false, either of which differs from unset, so --mono can override a device
      // that is stereo by default. The later of the two options wins.
      options.stereo = option == "--stereo";
    } else if (option == "--wide" || option == "--narrow") {
      options.wide = option == "--wide";
    } else if (option == "--device") {
      if (!value()) return fail("--device needs a name");
      bool known = false;
      // The comma puts both assignments under the one if.
      for (const DeviceEntry& e : DEVICES)
        if (text == e.name) options.device = e.device, known = true;
      if (!known) return fail("--device: unknown device '" + text + "'");
    } else if (option == "--rate") {
      // One number serves two meanings: below MIX_RATE_COUNT it is an index, from RATE_HZ_LOWEST
      // up it is a rate in Hz. What lies between, such as 500, is refused, not rounded to a
      // distant rate.
      if (!value() || !parse_unsigned(text, 10, RATE_HZ_HIGHEST, number) ||
          (number >= sp::MIX_RATE_COUNT && number < RATE_HZ_LOWEST))
        return fail("--rate needs an index from 0 to 17 or a rate in Hz such as 44100");
      if (number < sp::MIX_RATE_COUNT) {
        options.rate_index = uint8_t(number);
      } else {
        options.rate_index = nearest_rate_index(number);
        unsigned long nearest = sp::MIX_RATES[*options.rate_index].rate_hz;
        // A rate that is in the table leaves no note. For 44100 the note names 43,478 Hz and index
        // 17, so the user learns that another rate was taken.
        options.rate_note = nearest == number
                                ? ""
                                : "--rate " + text + ": the nearest rate of the player's table is " +
                                      thousands(nearest) + " Hz (index " + std::to_string(*options.rate_index) + ")";
      }
    } else if (option == "--port") {
      // Read as hexadecimal, so 220 means 0x220. Whether a card can sit there is left to
      // check_together, since --device may still follow.
      if (!value() || !parse_unsigned(text, 16, 0xFFFF, number) || number == 0)
        return fail("--port needs a hexadecimal port such as 220");
      options.port = uint16_t(number);
      port_given = true;
    } else if (option == "--irq") {
      // Only the upper bound is checked here; the lower one waits for check_together.
      if (!value() || !parse_unsigned(text, 10, 15, number)) return fail("--irq needs a line from 2 to 15");
      options.irq = uint8_t(number);
    } else if (option == "--seconds") {
      double seconds;
      if (!value() || !parse_seconds(text, seconds)) return fail("--seconds needs a positive number up to 1000000");
      options.seconds = seconds;
    } else if (option == "--keys") {
      // Set beforehand so that a missing value, which never reaches parse_key_script, has a
      // message too.
      std::string error = "--keys needs SECONDS:KEY;...";
      if (!value() || !parse_key_script(text, options.keys, error)) return fail(error);
    } else if (option == "--wav" || option == "--wav-dir" || option == "--trace") {
      // An empty argument passes value(), so it is refused here; a path that is set is therefore
      // never empty, and check_together need only ask whether it is set.
      if (!value() || text.empty())
        return fail(option + (option == "--wav-dir" ? " needs a directory" : " needs a file name"));
      (option == "--wav" ? options.wav_path : option == "--wav-dir" ? options.wav_dir : options.trace_path) = text;
    } else {
      return fail("unknown option '" + option + "'");
    }
  }
  // Runs after the loop because it needs the final device and the full list of inputs.
  std::string conflict = check_together(options, port_given);
  if (!conflict.empty()) return fail(conflict);
  return result;
}

}  // namespace host
