// The program's side of the music player: the calls the show and the module player make through the player's one entry,
// and whether the player has been started (so that the error exits stop it only then).
#pragma once

#include <cstdint>

#include "show/setup/sound_setup.h"

namespace show {

// PlayerInit with the four settings exactly as sound_setup returned them; false when no card
// answered (the show plays on regardless).
bool init_music(const SoundSettings& settings);
// PlayerLoad with the module image, then PlayerResumePoll; from here on the timer service and
// the clip load poll the player. False when the player found the module unplayable.
bool load_music(uint16_t segment, uint16_t paragraphs);
// PlayerStart.
void start_music();
bool music_started();
// PlayerStop.
void stop_music();
// PlayerJump to an order entry, with interrupts off so that no tick runs half way through it.
void jump_music(uint8_t order);

}  // namespace show
