#include "show/setup/sound_setup.h"

#include "show/setup/menu_boxes.h"
#include "show/setup/run_menu.h"
#include "show/setup/sound_config.h"

namespace show {

namespace {

// Each box further down and to the right, partly over the one before.
struct MenuPlace {
  int top_row;
  int column;
};
constexpr MenuPlace DEVICE_PLACE{2, 10};
constexpr MenuPlace PORT_PLACE{5, 20};
constexpr MenuPlace INTERRUPT_PLACE{8, 30};
constexpr MenuPlace MIXING_SPEED_PLACE{11, 40};

int choose(const MenuBox& box, MenuPlace place) {
  return run_menu(box, place.top_row, place.column, box.choice_count());
}

void ask_the_viewer(SoundConfig& config) {
  config.set_device_code(DEVICE_VALUES[choose(DEVICE_BOX, DEVICE_PLACE)]);
  config.set_port(uint16_t(PORT_HIGH_PART + PORT_VALUES[choose(PORT_BOX, PORT_PLACE)]));
  config.set_irq(INTERRUPT_VALUES[choose(INTERRUPT_BOX, INTERRUPT_PLACE)]);
  // The Gravis UltraSound mixes on the card: it has no mixing speed, and the code stays 00h.
  if (config.device_code() != DEVICE_CODE_GUS)
    config.set_rate_code(MIXING_RATE_CODES[choose(MIXING_SPEED_BOX, MIXING_SPEED_PLACE)]);
}

}  // namespace

SoundSettings sound_setup() {
  SoundConfig config;
  if (!read_sound_config(config)) {
    ask_the_viewer(config);
    write_sound_config(config);
  }
  return SoundSettings{config.device_code(), config.rate_code(), config.irq(), config.port()};
}

}  // namespace show
