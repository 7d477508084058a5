/*
 * Describes modules as text, one block each, on stdout, with failures on stderr. print_module_info
 * reads and converts each file, and describe_module joins the lines the small helpers make.
 * Titles, channels, orders and instruments come from the bytes on disk, while length, memory and
 * message come from the converted image. Both forms are therefore needed together, and the
 * conversion must have run first.
 */
#include "host/play/module_info.h"

#include <cstdio>

#include "host/play/module_list.h"
#include "host/play/pattern_view.h"
#include "host/play/s3m_file.h"
#include "host/play/session.h"
#include "host/play/song_length.h"
#include "host/play/status.h"
#include "show/player/view.h"

namespace host {

namespace {

namespace sp = show::player;

namespace field = s3m_file::instrument;
using s3m_file::get16;
using s3m_file::get32;
using s3m_file::get8;

// Channel settings below this value count as left, the rest as right.
constexpr uint8_t SIDE_RIGHT_FIRST = 8;

// A text field of the file in printable ASCII.
std::string text_field(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  // Copied out so that the field starts at offset 0, where module_title finds a title when it is
  // given a whole file.
  std::vector<uint8_t> field;
  for (size_t i = 0; i < count; ++i) field.push_back(get8(bytes, at + i));
  return module_title(field);
}

std::string format(const char* pattern, auto... values) {
  // Text beyond 255 characters is cut, so lists of open length are joined as strings outside this
  // function. Strings must be passed as c_str().
  char line[256];
  snprintf(line, sizeof line, pattern, values...);
  return line;
}

// The channels the player plays (the first `channel_count`, as many as are enabled) and their
// sides; an enabled channel behind a disabled one is not heard.
std::string channels_text(const std::vector<uint8_t>& file) {
  std::string sides;
  int enabled = 0;
  for (int c = 0; c < sp::CHANNELS; ++c) {
    uint8_t setting = get8(file, s3m_file::CHANNEL_SETTINGS + size_t(c));
    if (setting & s3m_file::CHANNEL_DISABLED) continue;
    ++enabled;
    sides += format(" %d%s", c + 1, (setting & 0x7F) < SIDE_RIGHT_FIRST ? "L" : "R");
  }
  std::string text = std::to_string(enabled) + (enabled == 1 ? " channel:" : " channels:") + sides;
  // With channels 1, 2 and 4 enabled, enabled is 3, the search starts at index 3 and channel 4 is
  // reported as not heard. The first such channel ends the search.
  for (int c = enabled; c < sp::CHANNELS; ++c)
    if (!(get8(file, s3m_file::CHANNEL_SETTINGS + size_t(c)) & s3m_file::CHANNEL_DISABLED))
      return text + format(" (the player plays channels 1 to %d: channel %d is not heard)", enabled, c + 1);
  return text;
}

std::string orders_text(const std::vector<uint8_t>& file) {
  uint16_t count = get16(file, s3m_file::ORDER_COUNT);
  std::string list;
  for (uint16_t k = 0; k < count; ++k) {
    uint8_t entry = get8(file, s3m_file::ORDER_LIST + k);
    // Entries after an end mark are listed too, and the count includes the marks: pattern 0, a
    // marker, pattern 3 and an end give "4 (+ skipped, - end): 0 + 3 -".
    list += entry == sp::ORDER_MARKER ? " +" : entry == sp::ORDER_END ? " -" : " " + std::to_string(entry);
  }
  return std::to_string(count) + " (+ skipped, - end):" + list;
}

std::string length_text(const SongLength& length) {
  if (!length.playable) return "the player cannot play it";
  // Here the seconds are a lower bound, as no repeat was found within them.
  if (!length.known) return "more than " + clock_text(length.seconds) + " before it repeats";
  return clock_text(length.seconds) + format(" (%.1f s), then it repeats from order %u row %u", length.seconds,
                                             unsigned(length.repeat_order), unsigned(length.repeat_row));
}

std::string memory_text(size_t needed, uint32_t free) {
  // Zero stands for an unknown amount and must be tested first, or each module would be said not
  // to fit.
  if (free == 0) return format("takes %zu bytes; the device does not answer, so what is free is not known", needed);
  if (needed <= free)
    return format("fits: takes %zu of the %u bytes DOS has free beside the player (736 KB of conventional memory)",
                  needed, unsigned(free));
  // needed is larger than free here, so the subtraction cannot wrap: 300000 needed with 250000
  // free gives 50000 more.
  return format("does not fit: needs %zu bytes, %zu more than the %u DOS has free beside the player", needed,
                needed - free, unsigned(free));
}

std::string instrument_line(const std::vector<uint8_t>& file, size_t index, const std::string& changes) {
  size_t header = s3m_file::instrument_header(file, index);
  if (header + field::BYTES > file.size())
    return format("  %2zu  %-28s  %s", index + 1, "(header past the end)", changes.c_str());
  std::string name = text_field(file, header + field::NAME, field::NAME_BYTES);
  // An empty slot has no change text and shows "(no sample)"; for an AdLib instrument the
  // conversion's own words stand here.
  if (get8(file, header + field::TYPE) != field::TYPE_SAMPLE)
    return format("  %2zu  %-28s  %s", index + 1, name.c_str(), changes.empty() ? "(no sample)" : changes.c_str());
  bool looped = get8(file, header + field::FLAGS) & field::FLAG_LOOPED;
  std::string loop =
      looped ? format("%u-%u", get32(file, header + field::LOOP_BEGIN), get32(file, header + field::LOOP_END)) : "-";
  // Length and loop are the file's own values, before the conversion cuts or clears them; the last
  // column tells what became of them. The widths must match the heading in describe_module.
  return format("  %2zu  %-28s %8u  %-13s %6u %6u  %s", index + 1, name.c_str(), get32(file, header + field::LENGTH),
                loop.c_str(), unsigned(get8(file, header + field::VOLUME)),
                unsigned(get16(file, header + field::C2SPD)), changes.c_str());
}

}  // namespace

std::string describe_module(const std::string& path, const std::vector<uint8_t>& bytes, const ModuleFile& module,
                            const PlayOptions& options) {
  // Measured on the converted image, since that is what the player is given.
  SongLength length = measure_song_length(module.image, options);
  std::string text = path + "\n";
  text += "  title        " + module_title(bytes) + "\n";
  text += format("  size         %zu bytes; %zu as the player takes it\n", bytes.size(), module.image.size());
  text += "  channels     " + channels_text(bytes) + "\n";
  text += "  orders       " + orders_text(bytes) + "\n";
  text += format("  patterns     %u\n", unsigned(get16(bytes, s3m_file::PATTERN_COUNT)));
  text += format("  start        speed %u, tempo %u\n", unsigned(get8(bytes, s3m_file::INITIAL_SPEED)),
                 unsigned(get8(bytes, s3m_file::INITIAL_TEMPO)));
  text += "  length       " + length_text(length) + "\n";
  text += "  memory       " + memory_text(module.image.size(), free_module_memory(options)) + "\n";
  size_t instruments = get16(bytes, s3m_file::INSTRUMENT_COUNT);
  text += format("  instruments  %zu\n", instruments);
  text += format("  %2s  %-28s %8s  %-13s %6s %6s  %s\n", "#", "name", "length", "loop", "volume", "C2Spd",
                 "what the conversion did");
  // prepare_module stops at the first instrument pointer past the end of the file, so
  // instrument_changes can be shorter than the count in the header; the missing ones get an empty
  // text.
  for (size_t i = 0; i < instruments; ++i) {
    std::string line =
        instrument_line(bytes, i, i < module.instrument_changes.size() ? module.instrument_changes[i] : "");
    // Drops the padding left at the end when the last column is empty.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  std::vector<std::string> message = song_message(module.image);
  // The first line carries the label; later ones are indented by its 15 characters.
  for (size_t i = 0; i < message.size(); ++i) text += (i ? "               " : "  message      ") + message[i] + "\n";
  for (const std::string& notice : module.notices) text += "  note         " + notice + "\n";
  return text;
}

int print_module_info(const PlayOptions& options) {
  int status = 0;
  bool first = true;
  for (const ListEntry& entry : expand_inputs(options.inputs)) {
    std::vector<uint8_t> bytes;
    ModuleFile module;
    std::string reason = entry.error;
    // Each step runs only if the one before succeeded, so reason holds the first failure, whether
    // from the list, the reading or the conversion.
    if (reason.empty() && read_file_bytes(entry.path, bytes, reason) && prepare_module(bytes, module, reason)) {
      fputs(((first ? "" : "\n") + describe_module(entry.path, bytes, module, options)).c_str(), stdout);
      first = false;
      continue;
    }
    // stdout is buffered and stderr is not, so flushing first keeps the error behind the
    // descriptions already made when both go to one place.
    fflush(stdout);
    fprintf(stderr, "korvadin-play: %s: %s\n", entry.path.c_str(), reason.c_str());
    status = 1;
  }
  // The flush brings out errors still waiting in the buffer, and ferror remembers those of earlier
  // writes, so a full disk gives status 1.
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "korvadin-play: cannot write the description\n");
    return 1;
  }
  return status;
}

}  // namespace host
