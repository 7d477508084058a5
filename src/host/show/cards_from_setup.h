// The virtual PC's sound cards follow the show's setup. A user who chooses a card, a port and a
// line in the menus has set the card's jumpers that way: the host seats the card of that kind
// there - from "korvadin.cfg" before the program starts, and on a first run when the program
// writes the file, which it does before its player touches any card. The command line can fix
// a card on purpose (--sound-blaster, --gus); a configuration that then cannot play is said in
// one line on stderr.
#pragma once

#include <optional>

#include "host/show/options.h"
#include "machine/machine.h"
#include "show/setup/sound_config.h"

namespace host {

// The machine a run starts with: the cards the command line fixed, the others at their usual
// places until the setup says otherwise.
machine::MachineConfig machine_config_for(const ShowOptions& options);

// Seats the cards that "korvadin.cfg" names and keeps following the file while the program
// runs. With --setup the file is hidden from the program until it writes it anew, so the menus
// ask again.
void follow_setup(machine::Machine& pc, const ShowOptions& options);

// The six bytes of "korvadin.cfg" as the program would read them: over 01h and five zeros, as
// far as the file reaches. Nothing when the program could not open it (missing, or read-only).
std::optional<show::SoundConfig> saved_config(const machine::FrontPanel& panel);

}  // namespace host
