#include "show/control/play_module.h"

#include "machine/pc.h"
#include "show/control/music.h"
#include "show/control/timer_service.h"
#include "show/player/song.h"
#include "show/program/dos_calls.h"
#include "show/program/memory_map.h"

namespace show {

namespace {
// The player program is small: it keeps 4 KB and gives the rest of memory back to DOS.
constexpr uint16_t PLAYER_PROGRAM_PARAGRAPHS = 0x0100;
constexpr uint16_t POLL_DIVISOR = 17045;  // 70 Hz
}  // namespace

ModulePlayResult play_module(const ModulePlayRequest& request, const std::function<void()>& started,
                             const std::function<bool()>& keep_playing) {
  machine::Pc& pc = machine::pc();
  dos::resize(PSP_SEGMENT, PLAYER_PROGRAM_PARAGRAPHS);
  if (!init_music(SoundSettings{request.device_byte, request.rate_index, request.irq, request.port}))
    return {ModulePlayOutcome::NoDevice, 0, {}};

  // After PlayerInit, which takes the player's mixing buffers: whatever fits in what DOS still
  // has free plays; the machine's memory is the only limit.
  size_t paragraphs = (request.image.size() + 15) / 16;
  uint32_t free_bytes = uint32_t(dos::largest_free_block()) * 16;
  std::optional<uint16_t> segment;
  if (paragraphs <= 0xFFFF) segment = dos::allocate(uint16_t(paragraphs));
  if (!segment) return {ModulePlayOutcome::TooLarge, free_bytes, {}};
  pc.copy_in(machine::FarPtr{*segment, 0}, request.image.data(), request.image.size());
  if (!load_music(*segment, uint16_t(paragraphs)))
    return {ModulePlayOutcome::Unplayable, free_bytes, player::load_error_text(player::last_load_error())};

  timer_divisor = POLL_DIVISOR;
  install_timer(/*acknowledge_pending=*/false);
  start_music();
  // A timer-driven output takes the timer over at its start; the polls then ride on its
  // per-sample service at the same 70 Hz.
  share_timer_with_music();
  started();
  while (keep_playing()) pc.halt();
  stop_music();
  restore_timer();
  return {ModulePlayOutcome::Played, free_bytes, {}};
}

}  // namespace show
