#include <cstring>

#include "show/control/start_up.h"
#include "show/display/vga_primitives.h"
#include "show/program/dos_calls.h"
#include "show/program/fatal_exit.h"

namespace show {

namespace {

constexpr uint16_t READ_CHUNK_PARAGRAPHS = LOAD_READ_BYTES / 16;
constexpr uint8_t SEEK_FROM_START = 0;
constexpr uint8_t SEEK_FROM_END = 2;
constexpr uint32_t LARGEST_PARAGRAPHS = 0xFFFF;  // a DOS block's size is a 16-bit count

[[noreturn]] void file_not_found(const char* name) {
  name_failure(std::string("cannot load ") + name);
  set_video_mode(MODE_TEXT);
  dos::print("File not found:  ");
  for (const char* c = name; *c; ++c) dos::put_char(*c);
  dos::terminate();
}

uint16_t last_loaded_paragraphs = 0;

}  // namespace

uint16_t loaded_file_paragraphs() { return last_loaded_paragraphs; }

uint16_t load_whole_file(const char* name) {
  auto handle = dos::open_read_only(name);
  if (!handle) file_not_found(name);
  auto size = dos::seek(*handle, SEEK_FROM_END, 0);
  // A file whose block would need more paragraphs than a 16-bit count holds (a megabyte less 16
  // bytes or more) cannot be held in conventional memory at all.
  if (!size || *size / 16 + 1 > LARGEST_PARAGRAPHS) file_not_found(name);
  uint16_t paragraphs = uint16_t(*size / 16 + 1);
  auto segment = dos::allocate(paragraphs);
  if (!segment) file_not_found(name);
  last_loaded_paragraphs = paragraphs;
  dos::seek(*handle, SEEK_FROM_START, 0);
  uint16_t target = *segment;
  for (;;) {
    auto got = dos::read(*handle, target, 0, LOAD_READ_BYTES);
    if (!got) file_not_found(name);
    if (*got == LOAD_READ_BYTES) {
      target = uint16_t(target + READ_CHUNK_PARAGRAPHS);
      continue;
    }
    if (*got < SHORTEST_LAST_READ) file_not_found(name);
    return *segment;
  }
}

}  // namespace show
