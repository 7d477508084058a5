// libFuzzer target: "korvadin.cfg" and one of the data files as outside input to the show's real
// start-up. The first byte picks the data file the input replaces (the song, the animation or
// the clip), the second how many of the next bytes are the configuration (7: there is none, so
// the menus come up); the rest is the data file. The other files are the build's own. The show
// starts, loads the clip as it does after the fractal and plays it until a short stretch of show
// time has passed (the clip only when the input is the clip). The host seats the cards from the
// configuration as the show's front end does, and follows what the program saves. An end
// through DOS (a file not found, a bad module) is a normal outcome.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/show/cards_from_setup.h"
#include "host/show/options.h"
#include "machine/machine.h"
#include "show/control/start_up.h"
#include "show/display/frame_streams.h"
#include "show/player/api.h"
#include "show/program/bios_calls.h"
#include "show/program/fatal_exit.h"
#include "show/setup/sound_config.h"
#include "show/xms/xms_store.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> DATA_FILES = {"korvadin.000", "korvadin.001", "korvadin.002"};
constexpr uint8_t NO_CONFIG = 7;
// Long enough for the start-up and the first pictures of the title or of the clip.
constexpr double SHOW_SECONDS = 1;
constexpr size_t CLIP_FILE = 2;

// The show's directory for the whole run: the build's data files hard-linked (or copied) in once;
// each input writes its own files over them and puts the build's back afterwards.
class ShowDirectory {
 public:
  ShowDirectory() {
    if (scratch_.path().empty()) std::abort();
    path_ = scratch_.path();
    for (const char* name : DATA_FILES) restore(name);
  }
  const fs::path& path() const { return path_; }
  void write(const char* name, const uint8_t* bytes, size_t size) const {
    fs::remove(path_ / name);
    std::ofstream(path_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
  }
  void remove(const char* name) const { fs::remove(path_ / name); }
  void restore(const char* name) const {
    fs::remove(path_ / name);
    std::error_code error;
    fs::create_hard_link(fs::path(KORVADIN_DATA_DIR) / name, path_ / name, error);
    if (error) fs::copy_file(fs::path(KORVADIN_DATA_DIR) / name, path_ / name);
  }

 private:
  testing_support::ScratchDirectory scratch_;  // removed with everything in it at the end
  fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ShowDirectory directory;
  if (size < 2) return 0;
  size_t which = data[0] % DATA_FILES.size();
  const char* replaced = DATA_FILES[which];
  size_t config_bytes = data[1] % 8;
  bool has_config = config_bytes != NO_CONFIG;
  if (!has_config) config_bytes = 0;
  config_bytes = std::min(config_bytes, size - 2);
  if (has_config) {
    directory.write(show::CONFIG_FILE_NAME, data + 2, config_bytes);
  } else {
    directory.remove(show::CONFIG_FILE_NAME);
  }
  directory.write(replaced, data + 2 + config_bytes, size - 2 - config_bytes);

  {
    host::ShowOptions options;
    options.directory = directory.path().string();
    machine::MachineConfig config = host::machine_config_for(options);
    config.resampler = {};  // the build's own; the host's filters cost time and are not under test
    machine::Machine machine(config);
    machine::bind_pc(&machine.pc);
    host::follow_setup(machine, options);
    machine.on_output = [](const char*, size_t) {};
    machine.power_off_at(machine::from_seconds(SHOW_SECONDS));
    show::player::reset_player();
    machine.run_program([which] {
      show::forget_failure();
      show::start_show();
      if (which != CLIP_FILE) return;
      show::xms_free_block();
      show::xms_load_stream(show::CLIP_STREAM_FILE);
      show::set_video_mode(show::MODE_CHAINED256);
      show::play_clip(show::CLIP_LATE_PART);
    });
    show::player::reset_player();
  }
  directory.restore(replaced);
  return 0;
}
