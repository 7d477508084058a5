/*
 * Builds the virtual PC's configuration from the command line and keeps its sound cards in step
 * with korvadin.cfg. follow_setup() applies a complete saved file at once, or hides it when the
 * setup is to ask again, and registers a callback that applies the file when it is written during
 * the run. SetupFollower does the seating: a card fixed by an option is left alone, and a free one
 * is moved or removed to make way for the one asked for. Where that fails, one line on stderr
 * names both the wish and the cards present.
 */
#include "host/show/cards_from_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/audio/platform_resamplers.h"
#include "show/player/api.h"
#include "show/setup/sound_config.h"

namespace host {

namespace {

namespace sp = show::player;
using machine::SoundBlasterModel;

// Only a is lowered, so b must already be in lower case.
bool same_name(std::string a, const std::string& b) {
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return a == b;
}

// Where an ISA sound card can sit: the places the --sound-blaster and --gus options take.
bool card_place(uint16_t port, uint8_t irq) { return is_card_port(port) && is_card_line(irq); }

std::string card_text(const char* name, uint16_t port, uint8_t irq) {
  char text[96];
  snprintf(text, sizeof text, "a %s at %Xh, IRQ %u", name, unsigned(port), unsigned(irq));
  return text;
}

const char* model_name(SoundBlasterModel model) {
  return model == SoundBlasterModel::Pro ? "Sound Blaster Pro" : "Sound Blaster";
}

std::string machine_cards(const machine::Machine& pc) {
  const machine::SoundBlasterConfig& sb = pc.sound_blaster_card();
  std::string text =
      sb.model == SoundBlasterModel::None ? "no Sound Blaster" : card_text(model_name(sb.model), sb.base_port, sb.irq);
  auto gus = pc.gus_card();
  return text + " and " + (gus ? card_text("Gravis UltraSound", gus->port, gus->irq) : "no Gravis UltraSound");
}

// Two cards at one base port, or on one line, would answer for each other.
bool collide(uint16_t port_a, uint8_t irq_a, uint16_t port_b, uint8_t irq_b) {
  return port_a == port_b || irq_a == irq_b;
}

class SetupFollower {
 public:
  SetupFollower(machine::Machine& pc, const ShowOptions& options) : pc_(pc), options_(options) {}

  // Seats the card the configuration asks for where the command line leaves it free to; says
  // once why the music cannot play where it cannot.
  void apply(const show::SoundConfig& config) {
    uint8_t code = config.device_code() & sp::DEVICE_CODE_MASK;
    uint16_t port = config.port();
    uint8_t irq = config.irq();
    if (code > sp::DEVICE_SBPRO) return;  // the printer port, the speaker and the FM chip are always there
    bool gus = code == sp::DEVICE_GUS;
    // A remaining code other than those of the UltraSound and the Pro is taken as a plain Sound
    // Blaster.
    SoundBlasterModel model = code == sp::DEVICE_SBPRO ? SoundBlasterModel::Pro : SoundBlasterModel::Sb2;
    std::string wanted = card_text(gus ? "Gravis UltraSound" : model_name(model), port, irq);
    if (!(gus ? seat_gus(port, irq) : seat_sound_blaster(model, port, irq)))
      fprintf(stderr, "korvadin: korvadin.cfg asks for %s; the virtual PC has %s (korvadin --setup chooses again)\n",
              wanted.c_str(), machine_cards(pc_).c_str());
  }

 private:
  bool seat_gus(uint16_t port, uint8_t irq) {
    // With the UltraSound set by an option nothing is moved; the request holds only if the seated
    // card already has this port and line.
    if (options_.gus) {
      auto card = pc_.gus_card();
      return card && card->port == port && card->irq == irq;
    }
    if (!card_place(port, irq)) return false;
    const machine::SoundBlasterConfig& sb = pc_.sound_blaster_card();
    // A Sound Blaster at 220h on IRQ 7 is in the way of an UltraSound at 240h on IRQ 7: the shared
    // line is enough. It is taken out unless the command line fixed it.
    if (sb.model != SoundBlasterModel::None && collide(sb.base_port, sb.irq, port, irq)) {
      if (options_.sound_blaster_fixed) return false;
      pc_.seat_sound_blaster(machine::SoundBlasterConfig{.model = SoundBlasterModel::None});
    }
    auto card = pc_.gus_card();
    if (!card || card->port != port || card->irq != irq) pc_.seat_gus(true, port, irq);
    return true;
  }

  bool seat_sound_blaster(SoundBlasterModel model, uint16_t port, uint8_t irq) {
    const machine::SoundBlasterConfig& sb = pc_.sound_blaster_card();
    // A fixed card plays what it can: a Pro also plays a Sound Blaster's program, and a Sound
    // Blaster plays a Pro's in mono.
    if (options_.sound_blaster_fixed)
      return sb.model != SoundBlasterModel::None && sb.base_port == port && sb.irq == irq;
    if (!card_place(port, irq)) return false;
    auto gus = pc_.gus_card();
    if (gus && collide(gus->port, gus->irq, port, irq)) {
      if (options_.gus) return false;
      pc_.seat_gus(false, 0, 0);
    }
    if (sb.model != model || sb.base_port != port || sb.irq != irq) {
      // Starts from the present configuration so that its other settings carry over; only model,
      // port and line change.
      machine::SoundBlasterConfig card = sb;
      card.model = model;
      card.base_port = port;
      card.irq = irq;
      pc_.seat_sound_blaster(card);
    }
    return true;
  }

  machine::Machine& pc_;
  const ShowOptions& options_;
};

// The size of "korvadin.cfg" as the program would open it; nothing when it cannot.
std::optional<size_t> config_file_bytes(const machine::FrontPanel& panel) {
  FILE* file = panel.open_file(show::CONFIG_FILE_NAME, "rb");
  if (!file) return std::nullopt;
  uint8_t bytes[show::CONFIG_BYTES];
  // Reads at most CONFIG_BYTES, so a longer file counts as complete.
  size_t got = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  return got;
}

}  // namespace

std::optional<show::SoundConfig> saved_config(const machine::FrontPanel& panel) {
  // Opened for update though only read: a file that cannot be opened that way counts as no saved
  // configuration, and follow_setup() then reports that the setup asks.
  FILE* file = panel.open_file(show::CONFIG_FILE_NAME, "r+b");
  if (!file) return std::nullopt;
  show::SoundConfig config;
  size_t got = fread(config.bytes.data(), 1, config.bytes.size(), file);
  (void)got;  // a short file supplies what it has, as for the program
  fclose(file);
  return config;
}

machine::MachineConfig machine_config_for(const ShowOptions& options) {
  machine::MachineConfig config;
  config.resampler = platform_resamplers();
  config.dos_directory = options.directory;
  config.dos_data_directory = options.data_directory;
  // An unset cpu_hz or gus leaves the default of MachineConfig in place.
  if (options.cpu_hz) config.cpu_hz = options.cpu_hz;
  config.sound_blaster = options.sound_blaster;
  if (options.gus) {
    config.gus_present = options.gus->present;
    config.gus_port = options.gus->port;
    config.gus_irq = options.gus->irq;
  }
  return config;
}

bool follow_setup(machine::Machine& pc, const ShowOptions& options) {
  // Shared because the file callback below keeps using it after this function returns; it refers
  // to pc and options, so both must outlive that callback.
  auto follower = std::make_shared<SetupFollower>(pc, options);
  machine::FrontPanel& panel = pc.panel;
  std::optional<size_t> saved_bytes = config_file_bytes(panel);
  bool asks = true;
  // The size is checked first because saved_config() accepts a short file and would seat a card
  // from partial answers. A missing file passes this test and leaves asks true further down.
  if (!options.setup_again && saved_bytes && *saved_bytes < show::CONFIG_BYTES) {
    fprintf(stderr, "korvadin: korvadin.cfg holds %zu of its %u bytes; the setup asks again\n", *saved_bytes,
            unsigned(show::CONFIG_BYTES));
    panel.hide_file(show::CONFIG_FILE_NAME);
  } else if (options.setup_again) {
    panel.hide_file(show::CONFIG_FILE_NAME);
  } else if (auto config = saved_config(panel)) {
    follower->apply(*config);
    asks = false;
  }
  // said lives in the lambda, so repeated failed saves give one message.
  panel.on_file_not_saved([said = false](const std::string& name, const std::string& why) mutable {
    if (!same_name(name, show::CONFIG_FILE_NAME) || said) return;
    said = true;
    fprintf(stderr, "korvadin: the setup's answers were not saved in korvadin.cfg (%s); they hold for this run\n",
            why.c_str());
  });
  panel.on_file_written([&panel, follower](const std::string& name) {
    if (!same_name(name, show::CONFIG_FILE_NAME)) return;
    // Reads the answers back from the file just written, so a setup finished during the run
    // reseats the cards at once.
    if (auto config = saved_config(panel)) follower->apply(*config);
  });
  return asks;
}

}  // namespace host
