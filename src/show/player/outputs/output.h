// One table of operations per output device. PlayerInit picks the table by the device code; the
// rest of the player asks the table what to do instead of asking which device it is.
#pragma once

#include <cstdint>

#include "machine/time.h"

namespace show::player {

// What the sequencer tells an output whose card plays the samples on voices of its own (the
// software outputs need none of it: the mixer reads the channel records).
struct VoiceOps {
  void (*samples_loaded)();  // PlayerLoad: upload the samples, pan the voices
  void (*tempo_changed)(uint16_t ticks_per_second);
  void (*row_read)();  // acts on the channels' voice requests
  void (*set_pitch)(uint8_t channel, uint16_t period);
  void (*set_volume)(uint8_t channel, uint8_t volume);  // channel volume 0..64 (0 silences)
  void (*stop_voice)(uint8_t channel);
  void (*start_voice)(uint8_t channel, uint8_t instrument);  // from the sample's start
};

struct OutputOps {
  // The device's part of PlayerInit, after the flags, the port and the line are kept: the mixing
  // rate and buffers where it mixes, the card's set-up, `device.service`, `device.output_ready`.
  // False when the card did not answer (the carry).
  bool (*init)(uint8_t rate_index);
  // PlayerStart: after the first fill of the ring and with the service on the line.
  void (*start)();
  // PlayerStop: after the line's vector is put back.
  void (*stop)();
  // Where the output reads the ring now (even); null where the card's voices play and nothing is
  // mixed.
  uint16_t (*play_position)();
  // How long the output takes to play `frames` mixed frames; 0 where nothing is mixed.
  machine::Time (*duration)(uint64_t frames);
  bool holds_timer = false;          // plays one byte per timer interrupt at the sample rate
  bool maps_bytes = false;           // output bytes go through `device_byte_map`
  const VoiceOps* voices = nullptr;  // the card's own voices; null on the software outputs
};

extern const OutputOps SB_OUTPUT;
extern const OutputOps SBPRO_OUTPUT;
extern const OutputOps GUS_OUTPUT;
extern const OutputOps LPT_DAC_OUTPUT;
extern const OutputOps SPEAKER_OUTPUT;
extern const OutputOps OPL_OUTPUT;

// The table of a device code (bits 0-5 of the device byte); codes 5 to 63 all mean the FM chip.
const OutputOps& output_for(uint8_t device_code);
// The output PlayerInit chose (the Sound Blaster's before any PlayerInit, as code 0 says).
const OutputOps& output();
// The software outputs' common part of init: the mixing rate from the table and the buffers;
// false when DOS had no memory for them.
bool prepare_mixing(uint8_t rate_index);

}  // namespace show::player
