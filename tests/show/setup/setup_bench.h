// A fresh virtual PC for the sound setup: keys typed on a schedule the way a keyboard sends
// them, the text screen read back as characters and attributes, and "korvadin.cfg" in the
// program's directory.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "show/setup/keyboard_service.h"
#include "show/setup/sound_config.h"
#include "show/setup/sound_setup.h"
#include "support/test_pc.h"

namespace setup_test {

// The bytes of one key press and its release.
struct Key {
  std::vector<uint8_t> press, release;
};
inline const Key UP{{0xE0, 0x48}, {0xE0, 0xC8}};  // the grey cursor keys send a prefix
inline const Key DOWN{{0xE0, 0x50}, {0xE0, 0xD0}};
inline const Key KEYPAD_UP{{0x48}, {0xC8}};  // keypad 8 with Num Lock off
inline const Key KEYPAD_DOWN{{0x50}, {0xD0}};
inline const Key ENTER{{0x1C}, {0x9C}};
inline const Key SPACE{{0x39}, {0xB9}};

struct SetupBench {
  testing_support::TestPc t;
  show::SoundSettings settings;
  bool returned = false;
  std::deque<machine::ScheduledCall> key_calls;

  // Types the keys a tenth of a second apart, each held for 30 ms.
  void type(const std::vector<Key>& keys) {
    machine::Time at = 100 * machine::MILLISECOND;
    for (const Key& key : keys) {
      key_calls
          .emplace_back(t.machine.clock,
                        [this, key] {
                          for (uint8_t byte : key.press) t.machine.keyboard->send(byte);
                        })
          .schedule(at);
      key_calls
          .emplace_back(t.machine.clock,
                        [this, key] {
                          for (uint8_t byte : key.release) t.machine.keyboard->send(byte);
                        })
          .schedule(at + 30 * machine::MILLISECOND);
      at += 100 * machine::MILLISECOND;
    }
  }
  // Runs the setup as run_show does, around the keyboard service; a setup still waiting for
  // keys after 30 s of machine time counts as not returned.
  void run() {
    t.machine.power_off_at(machine::from_seconds(30));
    t.run([this] {
      show::install_keyboard();
      settings = show::sound_setup();
      show::restore_keyboard();
      returned = true;
    });
  }
  std::vector<uint8_t> config_file() const { return t.directory.read(show::CONFIG_FILE_NAME); }
  bool config_exists() const { return std::filesystem::exists(t.directory.file(show::CONFIG_FILE_NAME)); }

  uint8_t character(int row, int column) { return t.machine.read(0xB8000 + uint32_t(row * 160 + column * 2)); }
  uint8_t attribute(int row, int column) { return t.machine.read(0xB8000 + uint32_t(row * 160 + column * 2 + 1)); }
  std::string text(int row, int column, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s.push_back(char(character(row, column + i)));
    return s;
  }
  // The choice of the box at (top, column) whose inner cells carry the highlight, looking at the
  // first `visible` inner cells only (a later box may cover the rest); -1 for none.
  int highlighted_choice(int top, int column, int visible, int choices) {
    int found = -1;
    for (int choice = 0; choice < choices; ++choice) {
      int row = top + 3 + choice;
      bool lit = true;
      for (int i = 1; i <= visible; ++i) lit = lit && attribute(row, column + i) == 0xEB;
      if (lit) found = found < 0 ? choice : -2;
    }
    return found;
  }
};

}  // namespace setup_test
