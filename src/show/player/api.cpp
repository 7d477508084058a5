#include "show/player/api.h"

#include <algorithm>

#include "show/player/mixer.h"
#include "show/player/outputs/gus.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/output.h"
#include "show/player/outputs/sample_timer.h"
#include "show/player/outputs/sound_blaster.h"
#include "show/player/player_state.h"
#include "show/player/render.h"
#include "show/player/sequencer.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace show::player {

using machine::pc;
using machine::Registers;

PlayerState player_state;

namespace {

using PlayerFunctionEntry = void (*)(Registers&);
constexpr PlayerFunctionEntry DISPATCH[PLAYER_FUNCTION_COUNT] = {
    PlayerNop,         PlayerInit,       PlayerStart, PlayerStop, PlayerPoll,
    PlayerSuspendPoll, PlayerResumePoll, PlayerLoad,  PlayerJump,
};

constexpr uint8_t ALL_LINES_UNMASKED = 0x00;
constexpr uint32_t PARAGRAPH_BYTES = 16;
// The BIOS data area's word of conventional memory in KB, what int 12h reports.
constexpr machine::FarPtr BIOS_MEMORY_KB{0x0040, 0x0013};
constexpr uint16_t PARAGRAPHS_PER_KB = 64;
// No memory manager gave DOS more than the memory below the colour text screen.
constexpr uint32_t TEXT_SCREEN_SEGMENT = 0xB800;

// Where conventional memory ends, as the BIOS says: A000h on most machines, more where a memory
// manager gave the video windows to DOS.
uint16_t conventional_memory_end() {
  uint32_t end = uint32_t(pc().read16(BIOS_MEMORY_KB)) * PARAGRAPHS_PER_KB;
  return uint16_t(std::min(end, TEXT_SCREEN_SEGMENT));
}

// Set while a poll (or the start's first fill) mixes: a poll that finds it set leaves the ring
// to the one already at work, so no two ever mix at once. The region it would have mixed is
// mixed by the next poll, still a full turn of the ring ahead of the output.
constexpr bool& mixing = player_state.mixing;

// Tests and sets `mixing` with interrupts disabled; false when someone else is mixing.
bool claim_mixing() {
  bool enabled = pc().interrupts_enabled();
  pc().cli();
  bool claimed = !mixing;
  mixing = true;
  if (enabled) pc().sti();
  return claimed;
}

}  // namespace

void player_call(Registers& registers) {
  uint8_t function = registers.al();
  if (function >= PLAYER_FUNCTION_COUNT) return;
  DISPATCH[function](registers);
}

uint16_t player_flags_word() { return player_flags; }

machine::Time output_duration(uint64_t frames) { return output().duration(frames); }

void PlayerNop(Registers&) {}

void PlayerInit(Registers& r) {
  uint8_t device_byte = r.ah();
  if (device_byte & DEVICE_STEREO_BIT) player_flags |= flag::STEREO;
  if (device_byte & DEVICE_WIDE_MIX_BIT) player_flags |= flag::WIDE_MIX;
  device.device_code = device_byte & DEVICE_CODE_MASK;
  device.base_port = r.dx;
  device.irq = r.bh();
  device.output_ready = true;
  // An index past the table takes its last rate.
  uint8_t rate_index = std::min<uint8_t>(r.bl(), MIX_RATE_COUNT - 1);
  r.carry = !output().init(rate_index);
}

void PlayerStart(Registers&) {
  pc().out8(PIC_MASTER_MASK, ALL_LINES_UNMASKED);
  if (flag_set(flag::STARTED)) return;
  // An output whose initialisation failed stays silent: a DSP that never answered would hold
  // up every later write to it.
  if (!device.output_ready) return;
  player_flags |= flag::STARTED;
  const OutputOps& out = output();
  if (!out.play_position) {  // the card's voices play: nothing to mix ahead
    start_song();
    install_irq_vector(device.irq, device.service);
    out.start();
    return;
  }
  claim_mixing();
  start_song();
  mix_region(0, RING_BYTES);
  mixing = false;
  install_irq_vector(device.irq, device.service);
  out.start();
}

void PlayerStop(Registers&) {
  if (!flag_set(flag::STARTED)) return;
  player_flags &= uint16_t(~flag::STARTED);
  restore_irq_vector();
  output().stop();
}

void PlayerPoll(Registers&) {
  const OutputOps& out = output();
  if (!out.play_position || flag_set(flag::POLL_SUSPENDED)) return;
  // Before the start the song has no tick length and the output plays nothing to refill.
  if (!flag_set(flag::STARTED)) return;
  if (!claim_mixing()) return;
  refill_ring(out.play_position());
  mixing = false;
}

bool PlayerShareTimer(machine::FarPtr service, uint16_t divisor) {
  if (!flag_set(flag::STARTED) || !output().holds_timer) return false;
  share_sample_timer(service, service == machine::FarPtr{} ? 0 : divisor);
  return true;
}

void PlayerSuspendPoll(Registers&) { player_flags |= flag::POLL_SUSPENDED; }

void PlayerResumePoll(Registers&) { player_flags &= uint16_t(~flag::POLL_SUSPENDED); }

void PlayerLoad(Registers& r) {
  uint16_t segment = r.dx;
  uint16_t memory_end = conventional_memory_end();
  if (segment >= memory_end) {
    r.carry = true;
    return;
  }
  uint32_t available = (memory_end - segment) * PARAGRAPH_BYTES;
  uint32_t image_bytes = r.cx != 0 ? std::min<uint32_t>(r.cx * PARAGRAPH_BYTES, available) : available;
  uint8_t* data = pc().ram(machine::FarPtr{segment, 0}, image_bytes);
  r.carry = load_module(segment, image_bytes, data) != LoadError::None;
}

void PlayerJump(Registers& r) { jump_to_order(r.ah()); }

// One assignment, so no checkpoint comes in the middle: no interrupt can find half a player.
void reset_player() { player_state = PlayerState{}; }

}  // namespace show::player
