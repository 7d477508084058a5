#include "show/scenes/title_sequence.h"

#include "machine/pc.h"
#include "show/assets/pictures.h"
#include "show/display/vga_primitives.h"

namespace show {

namespace {
constexpr machine::FarPtr BIOS_SHIFT_FLAGS{0x0040, 0x0017};
constexpr uint8_t RIGHT_SHIFT_HELD = 0x01;
}  // namespace

bool show_title_sequence() {
  set_video_mode(MODE_CHAINED256);
  for (const Picture* picture : {&logo_picture(), &presents_picture(), &title_picture()}) {
    // The palette goes first, while the previous picture is still on screen.
    upload_palette(picture->palette);
    copy_picture(picture->pixels);
    for (int retrace = 0; retrace < TITLE_HOLD_RETRACES; ++retrace) {
      wait_retrace();
      if (machine::pc().read8(BIOS_SHIFT_FLAGS) & RIGHT_SHIFT_HELD) return false;
    }
  }
  return true;
}

}  // namespace show
