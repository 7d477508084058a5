#include "show/setup/sound_config.h"

#include "machine/pc.h"
#include "show/program/dos_calls.h"
#include "show/program/memory_map.h"

namespace show {

bool read_sound_config(SoundConfig& config) {
  std::optional<uint16_t> handle = dos::open_read_write(CONFIG_FILE_NAME);
  if (!handle) return false;
  // DOS reads into the record where it lies, so bytes past a short file's end keep their values;
  // the count read is not looked at. The handle stays open until the program ends.
  machine::Pc& pc = machine::pc();
  pc.copy_in(DOS_SCRATCH, config.bytes.data(), CONFIG_BYTES);
  dos::read(*handle, DOS_SCRATCH.segment, DOS_SCRATCH.offset, CONFIG_BYTES);
  pc.copy_out(config.bytes.data(), DOS_SCRATCH, CONFIG_BYTES);
  return true;
}

void write_sound_config(const SoundConfig& config) {
  std::optional<uint16_t> handle = dos::create_file(CONFIG_FILE_NAME);
  if (!handle) return;
  dos::write(*handle, config.bytes.data(), CONFIG_BYTES);
}

}  // namespace show
