/*
 * Every request goes to the player through one register call: the function number in AL, the
 * arguments in the other registers, and a set carry on return for failure. Loading also hands the
 * poll and the timer sharer to the timer service, so it has to come before install_timer, which
 * would otherwise take the timer without asking the music.
 */
#include "show/control/music.h"

#include "show/control/timer_service.h"
#include "show/player/api.h"
#include "show/xms/xms_store.h"

namespace show {

namespace {

using machine::Registers;
using player::PlayerFunction;

bool started = false;

Registers call_player(PlayerFunction function, Registers r = {}) {
  r.set_al(uint8_t(function));
  player::player_call(r);
  return r;
}

void poll_music() { call_player(PlayerFunction::Poll); }

}  // namespace

bool init_music(const SoundSettings& settings) {
  Registers r;
  r.set_ah(settings.device_code);
  r.bx = uint16_t((settings.irq << 8) | settings.rate_code);
  r.dx = settings.port;
  return !call_player(PlayerFunction::Init, r).carry;
}

bool load_music(uint16_t segment, uint16_t paragraphs) {
  Registers r;
  r.dx = segment;
  r.cx = paragraphs;
  bool playable = !call_player(PlayerFunction::Load, r).carry;
  call_player(PlayerFunction::ResumePoll);
  // From now on the clip load feeds the music after each block and the timer service polls it.
  set_stream_load_poll(poll_music);
  set_timer_hook(poll_music);
  set_timer_sharer(player::PlayerShareTimer);
  return playable;
}

void start_music() {
  call_player(PlayerFunction::Start);
  started = true;
}

bool music_started() { return started; }

void stop_music() {
  call_player(PlayerFunction::Stop);
  started = false;
}

void jump_music(uint8_t order) {
  machine::Pc& pc = machine::pc();
  // The caller's interrupt state is put back, not forced on, so a call made with interrupts off
  // also returns with them off.
  bool enabled = pc.interrupts_enabled();
  pc.cli();
  Registers r;
  r.set_ah(order);
  call_player(PlayerFunction::Jump, r);
  if (enabled) pc.sti();
}

}  // namespace show
