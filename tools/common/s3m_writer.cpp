/*
 * Checks a module, then lays it out front to back as one byte image: header, order list, pointer
 * tables, sample headers, packed patterns, sample data. Pointers hold offsets divided by 16, so
 * whatever they name has to begin on a multiple of 16. Values known only later are reserved as
 * zeros and patched: the tables while headers and patterns are placed, the sample headers once
 * their data has a position. An image that outgrows its pointers throws partway, and the caller
 * gets no bytes.
 */
#include "s3m_writer.h"

#include <algorithm>
#include <cstring>

namespace s3m {
namespace {

constexpr size_t HEADER_BYTES = 0x60;
constexpr size_t SAMPLE_HEADER_BYTES = 0x50;
constexpr size_t TITLE_BYTES = 28;
constexpr size_t SAMPLE_NAME_BYTES = 28;
constexpr size_t DOS_NAME_BYTES = 12;
constexpr uint8_t END_OF_TEXT = 0x1A;
constexpr uint8_t MODULE_TYPE = 16;
constexpr uint16_t TRACKER_VERSION = 0x1320;  // what the loaders expect of an unsigned-sample file
constexpr uint8_t SAMPLE_TYPE = 1;
constexpr uint8_t SAMPLE_FLAG_LOOP = 0x01;
constexpr uint8_t MAX_VOLUME = 64;
constexpr uint8_t SILENCE = 0x80;
constexpr uint8_t MAX_COMMAND = 26;
constexpr uint8_t ULTRA_CLICK_REMOVAL = 16;
constexpr uint32_t PARAGRAPH = 16;
constexpr uint32_t MAX_PARAPOINTER = 0xFFFF;
// Sample data is reached through a 24-bit pointer, headers and patterns through 16 bits, which end
// at offset 0xFFFF * 16 = 1,048,560.
constexpr uint32_t MAX_SAMPLE_PARAPOINTER = 0xFFFFFF;

// Entry flag bits of the packed pattern format.
constexpr uint8_t ENTRY_CHANNEL_MASK = 0x1F;
constexpr uint8_t ENTRY_NOTE = 0x20;
constexpr uint8_t ENTRY_VOLUME = 0x40;
constexpr uint8_t ENTRY_COMMAND = 0x80;

// Low byte first, so 0x1320 is stored as 20 13. The bytes must already exist, as out is not grown
// here, and bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

// Writes no terminator itself: the field must already be filled with zeros.
void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t field_bytes) {
  // One byte is kept for the terminating zero.
  const size_t count = std::min(text.size(), field_bytes - 1);
  std::memcpy(out.data() + at, text.data(), count);
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  const size_t at = out.size();
  out.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Rounds the size up to a multiple of 16: 97 bytes become 112, while 96 stay 96.
void pad_to_paragraph(std::vector<uint8_t>& out, uint8_t fill = 0) {
  out.resize((out.size() + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH, fill);
}

// The offset must already be a multiple of 16, because the division drops a remainder silently.
uint32_t paragraph_of(size_t offset, uint32_t limit, const char* what) {
  const size_t paragraph = offset / PARAGRAPH;
  if (paragraph > limit) throw WriteError(std::string(what) + " lies beyond the reach of a parapointer");
  return static_cast<uint32_t>(paragraph);
}

void check_cell(const Cell& cell, size_t sample_count) {
  // NO_NOTE and NOTE_OFF have low nibbles of 15 and 14, so they must be let through before the
  // semitone test.
  if (cell.note != NO_NOTE && cell.note != NOTE_OFF && (cell.note & 0x0F) > 11)
    throw WriteError("note with a semitone above 11");
  // Instruments count from 1, so a number equal to sample_count names the last sample, and 0
  // passes as none.
  if (cell.instrument > sample_count) throw WriteError("cell names a missing instrument");
  if (cell.volume != NO_VOLUME && cell.volume > MAX_VOLUME) throw WriteError("cell volume above 64");
  if (cell.command > MAX_COMMAND) throw WriteError("command number above 26");
}

void check(const Module& module) {
  if (module.samples.empty() || module.samples.size() > MAX_SAMPLES) throw WriteError("need 1 to 99 samples");
  // Patterns and markers share one byte in the order list, so no pattern may get a number from
  // ORDER_MARKER up.
  if (module.patterns.empty() || module.patterns.size() >= ORDER_MARKER) throw WriteError("need 1 to 253 patterns");
  // The limit is even, so the entry write() may add cannot push the list past it: 255 entries
  // become 256.
  if (module.orders.size() > 256) throw WriteError("more than 256 order entries");
  if (module.file_format != FORMAT_SIGNED && module.file_format != FORMAT_UNSIGNED)
    throw WriteError("file format must be 1 or 2");
  for (uint8_t order : module.orders) {
    if (order != ORDER_MARKER && order != ORDER_END && order >= module.patterns.size())
      throw WriteError("order list names a missing pattern");
  }
  for (const Sample& sample : module.samples) {
    if (sample.volume > MAX_VOLUME) throw WriteError("sample '" + sample.name + "': volume above 64");
    if (sample.c2spd == 0) throw WriteError("sample '" + sample.name + "': C2Spd is 0");
    // loop_end is one past the last looped byte and may therefore equal the data size.
    if (sample.loop && (sample.loop_start >= sample.loop_end || sample.loop_end > sample.data.size()))
      throw WriteError("sample '" + sample.name + "': loop outside the data");
  }
  for (const Pattern& pattern : module.patterns)
    for (const auto& row : pattern.rows)
      for (const Cell& cell : row) check_cell(cell, module.samples.size());
}

// Expects the header's bytes to be reserved as zeros; offsets not set here keep that value.
void write_sample_header(std::vector<uint8_t>& out, size_t at, const Sample& sample, uint32_t data_paragraph) {
  out[at] = SAMPLE_TYPE;
  // The width of 13 lets 12 characters through. The thirteenth byte, 0x0D, is left alone by
  // put_text and takes the high byte of the data pointer.
  put_text(out, at + 0x01, sample.name, DOS_NAME_BYTES + 1);
  // The high byte stands apart, ahead of the low word: paragraph 0x012345 is stored as 01 45 23.
  out[at + 0x0D] = static_cast<uint8_t>(data_paragraph >> 16);
  put16(out, at + 0x0E, data_paragraph & 0xFFFF);
  put32(out, at + 0x10, static_cast<uint32_t>(sample.data.size()));
  put32(out, at + 0x14, sample.loop ? sample.loop_start : 0);
  put32(out, at + 0x18, sample.loop ? sample.loop_end : 0);
  out[at + 0x1C] = sample.volume;
  out[at + 0x1F] = sample.loop ? SAMPLE_FLAG_LOOP : 0;
  put32(out, at + 0x20, sample.c2spd);
  put_text(out, at + 0x30, sample.name, SAMPLE_NAME_BYTES);
  std::memcpy(out.data() + at + 0x4C, "SCRS", 4);
}

}  // namespace

std::array<uint8_t, MAX_CHANNELS> Module::default_channel_settings() {
  std::array<uint8_t, MAX_CHANNELS> settings{};
  settings.fill(CHANNEL_OFF);
  // Each left and right pair shares a slot number: channel 5 gets 0x08 + 2 = 0x0A.
  for (uint8_t channel = 0; channel < 8; ++channel)
    settings[channel] = static_cast<uint8_t>((channel % 2 ? CHANNEL_RIGHT : CHANNEL_LEFT) + channel / 2);
  return settings;
}

// Stores only cells that hold something, each led by a byte with its channel and flags for the
// fields that follow. An empty pattern still takes 2 + 64 = 66 bytes.
std::vector<uint8_t> pack_pattern(const Pattern& pattern) {
  std::vector<uint8_t> out(2, 0);
  for (const auto& row : pattern.rows) {
    for (size_t channel = 0; channel < row.size(); ++channel) {
      const Cell& cell = row[channel];
      uint8_t what = static_cast<uint8_t>(channel & ENTRY_CHANNEL_MASK);
      // Note and instrument share one flag, so an instrument alone is stored with note 0xFF, and a
      // note alone with instrument 0.
      const bool has_note = cell.note != NO_NOTE || cell.instrument != 0;
      const bool has_volume = cell.volume != NO_VOLUME;
      // An info byte without a command is not stored.
      const bool has_command = cell.command != 0;
      if (!has_note && !has_volume && !has_command) continue;
      if (has_note) what |= ENTRY_NOTE;
      if (has_volume) what |= ENTRY_VOLUME;
      if (has_command) what |= ENTRY_COMMAND;
      // A note with a volume in channel 3 gives 0x20 | 0x40 | 3 = 0x63 and three more bytes. At
      // least one flag is set here, so this byte cannot be mistaken for the zero that ends a row.
      out.push_back(what);
      if (has_note) {
        out.push_back(cell.note);
        out.push_back(cell.instrument);
      }
      if (has_volume) out.push_back(cell.volume);
      if (has_command) {
        out.push_back(cell.command);
        out.push_back(cell.info);
      }
    }
    out.push_back(0);
  }
  // The length includes its own two bytes. A full pattern takes 2 + 64 * (32 * 6 + 1) = 12,354,
  // well within 16 bits.
  put16(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint8_t> write(const Module& module) {
  check(module);

  std::vector<uint8_t> orders = module.orders;
  if (orders.size() % 2) orders.push_back(ORDER_END);
  const size_t sample_count = module.samples.size();
  const size_t pattern_count = module.patterns.size();

  std::vector<uint8_t> out(HEADER_BYTES, 0);
  put_text(out, 0x00, module.title, TITLE_BYTES);
  out[0x1C] = END_OF_TEXT;
  out[0x1D] = MODULE_TYPE;
  put16(out, 0x20, static_cast<uint32_t>(orders.size()));
  put16(out, 0x22, static_cast<uint32_t>(sample_count));
  put16(out, 0x24, static_cast<uint32_t>(pattern_count));
  put16(out, 0x28, TRACKER_VERSION);
  put16(out, 0x2A, module.file_format);
  std::memcpy(out.data() + 0x2C, "SCRM", 4);
  out[0x30] = module.global_volume;
  out[0x31] = module.initial_speed;
  out[0x32] = module.initial_tempo;
  out[0x33] = module.master_volume;
  out[0x34] = ULTRA_CLICK_REMOVAL;
  std::copy(module.channel_settings.begin(), module.channel_settings.end(), out.begin() + 0x40);
  append(out, orders);

  const size_t sample_pointers_at = out.size();
  const size_t pattern_pointers_at = sample_pointers_at + 2 * sample_count;
  // With two orders, one sample and one pattern the tables start at 98 and 100 and end at 102;
  // padding to 112 makes the first header paragraph 7.
  out.resize(pattern_pointers_at + 2 * pattern_count, 0);
  pad_to_paragraph(out);

  std::vector<size_t> sample_headers_at;
  for (size_t i = 0; i < sample_count; ++i) {
    // Offsets are kept instead of addresses, because out may move in memory as it grows.
    sample_headers_at.push_back(out.size());
    put16(out, sample_pointers_at + 2 * i, paragraph_of(out.size(), MAX_PARAPOINTER, "a sample header"));
    // A header is 80 bytes, exactly five paragraphs, so the next one is aligned without padding.
    out.resize(out.size() + SAMPLE_HEADER_BYTES, 0);
  }

  for (size_t i = 0; i < pattern_count; ++i) {
    put16(out, pattern_pointers_at + 2 * i, paragraph_of(out.size(), MAX_PARAPOINTER, "a pattern"));
    append(out, pack_pattern(module.patterns[i]));
    pad_to_paragraph(out);
  }

  for (size_t i = 0; i < sample_count; ++i) {
    const Sample& sample = module.samples[i];
    // An empty sample adds no bytes, so the sample after it gets the same paragraph.
    const uint32_t paragraph = paragraph_of(out.size(), MAX_SAMPLE_PARAPOINTER, "sample data");
    write_sample_header(out, sample_headers_at[i], sample, paragraph);
    // Signed files store the same waveform with the sign bit flipped. The padding after a sample
    // is silence, because a player may read a little past a sample's end before it notices.
    const uint8_t flip = module.file_format == FORMAT_UNSIGNED ? 0x00 : 0x80;
    for (uint8_t byte : sample.data) out.push_back(static_cast<uint8_t>(byte ^ flip));
    // The fill is flipped like the data: silence is 0x80 in an unsigned file and 0x00 in a signed
    // one.
    pad_to_paragraph(out, SILENCE ^ flip);
  }
  return out;
}

}  // namespace s3m
