/*
 * Expands the indexed work buffer into RGB through the DAC's current colours; a failed write is
 * recorded as a non-fatal failure, so the calling test runs on.
 */
#include "engine_fixture.h"

#include <cstdlib>

#include "host/media/png_writer.h"
#include "machine/frame.h"
#include "machine/vga.h"

namespace show::testing {

void save_frame_png(machine::Machine& machine, const std::string& name) {
  const char* directory = std::getenv("KORVADIN_3D_PNG_DIR");
  if (!directory) return;
  const auto& dac = machine.vga->dac();
  machine::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.resize(320 * 200 * 3);
  const uint8_t* pixels = work_buffer();
  // DAC levels run from 0 to 63 and are stretched to 0 to 255: 31 becomes 7,905 / 63 = 125.
  for (int i = 0; i < 320 * 200; ++i)
    for (int c = 0; c < 3; ++c) frame.rgb[i * 3 + c] = uint8_t(dac[pixels[i] * 3 + c] * 255 / 63);
  std::string error;
  std::string path = std::string(directory) + "/" + name + ".png";
  if (!host::write_png(path, frame, &error)) ADD_FAILURE() << "cannot write " << path << ": " << error;
}

}  // namespace show::testing
