/*
 * Joins the options, the virtual machine, the player and the outputs for one run. The module and
 * the output files are opened first, so a bad path ends the run before a machine is built. The
 * player then runs inside machine.run_program with two callbacks: started fixes time zero and any
 * time limit, and keep_playing moves sound out at intervals and says when to stop. Both work on
 * the same times and sound buffer by reference. A failure inside the program is reported after it
 * has returned.
 */
#include "host/play_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/live_audio.h"
#include "host/play_module_file.h"
#include "host/play_monitor.h"
#include "host/sdl_resampler.h"
#include "host/wav_writer.h"
#include "machine/machine.h"
#include "show/control/play_module.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/output_timing.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace host {

namespace {

namespace sp = show::player;

constexpr machine::Time AUDIO_FLUSH_PERIOD = 20 * machine::MILLISECOND;
constexpr machine::Time POSITION_DISPLAY_PERIOD = 100 * machine::MILLISECOND;

// The machine the player needs: the chosen card where the options say it is.
machine::MachineConfig machine_for(const PlayOptions& options) {
  machine::MachineConfig config;
  config.resampler = sdl_resamplers();
  // Every device but sb gets the Pro model here; the port and line options reach the card only
  // when a Sound Blaster is chosen.
  config.sound_blaster.model =
      options.device == PlayDevice::Sb ? machine::SoundBlasterModel::Sb2 : machine::SoundBlasterModel::Pro;
  if (options.device == PlayDevice::Sb || options.device == PlayDevice::SbPro) {
    config.sound_blaster.base_port = device_port(options);
    config.sound_blaster.irq = device_irq(options);
  }
  if (options.device == PlayDevice::Gus) {
    config.gus_port = device_port(options);
    config.gus_irq = device_irq(options);
  }
  return config;
}

// What the program found wrong, in a line of its own; empty when the module played.
std::string failure_text(const show::ModulePlayResult& result, const PlayOptions& options, size_t image_bytes) {
  switch (result.outcome) {
    case show::ModulePlayOutcome::Played: return "";
    case show::ModulePlayOutcome::NoDevice: {
      // The longest port, FFFFh, takes 6 bytes with its terminator.
      char port[8];
      snprintf(port, sizeof port, "%Xh", unsigned(device_port(options)));
      return std::string("no ") + device_name(options.device) + " answers at port " + port;
    }
    case show::ModulePlayOutcome::TooLarge:
      return "too large: the module needs " + std::to_string(image_bytes) + " bytes of memory, and " +
             std::to_string(result.free_bytes) + " bytes of conventional memory are free";
    case show::ModulePlayOutcome::Unplayable: return result.load_error;
  }
  return "";
}

}  // namespace

int run_play_session(const PlayOptions& options, LiveAudio* live) {
  const std::string& path = options.module_path;
  ModuleFile module;
  std::string reason;
  if (!read_module_file(path, module, reason)) {
    fprintf(stderr, "korvadin-play: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
  }
  for (const std::string& notice : module.notices)
    fprintf(stderr, "korvadin-play: %s: %s\n", path.c_str(), notice.c_str());

  // unique_ptr skips the deleter for a null pointer, so a run without --trace closes nothing. The
  // monitor is given the raw pointer, so the file is declared before it and closed after it is
  // gone.
  std::unique_ptr<FILE, int (*)(FILE*)> trace(nullptr, fclose);
  if (options.trace_path) {
    trace.reset(fopen(options.trace_path->c_str(), "w"));
    if (!trace) {
      fprintf(stderr, "korvadin-play: cannot write %s\n", options.trace_path->c_str());
      return 1;
    }
  }
  WavWriter wav;
  if (options.wav_path && !wav.open(*options.wav_path, machine::AudioMixer::OUTPUT_RATE_HZ, 2)) {
    fprintf(stderr, "korvadin-play: cannot write %s\n", options.wav_path->c_str());
    return 1;
  }

  machine::Machine machine(machine_for(options));
  sp::reset_player();
  PlayMonitor monitor(trace.get());
  monitor.set_clock(&machine.clock);
  const bool gus = options.device == PlayDevice::Gus;
  monitor.set_stop_at_repeat(!options.loop);
  std::vector<int16_t> sound;
  // Renders up to `until` into the shared buffer; with `keep` false the sound is taken out of the
  // mixer and dropped. With live sound, live->play may wait, and that wait holds the virtual clock
  // to real time.
  auto take_sound = [&](machine::Time until, bool keep) {
    sound.clear();
    machine.audio.render(until, sound);
    if (!keep) return;
    wav.write(sound);
    if (live) live->play(sound);
  };
  show::ModulePlayRequest request{.device_byte = device_byte(options),
                                  .rate_index = device_rate_index(options),
                                  .irq = device_irq(options),
                                  .port = device_port(options),
                                  .image = module.image};
  machine::Time start_time = 0;
  // Stays in place with --loop and no --seconds, so keep_playing then does not end the run.
  machine::Time end_time = machine::Clock::NEVER;
  machine::Time next_flush = 0;
  machine::Time next_display = 0;
  auto started = [&] {
    start_time = machine.clock.now();
    // What came before the music is not kept (the host mixer's output runs a fixed latency
    // behind the clock).
    take_sound(start_time + machine::AudioMixer::LATENCY, false);
    if (options.seconds) {
      // The same limit is kept twice, as virtual time for keep_playing and as a frame count for
      // the monitor. At a mix_rate of 20,000, 1.5 s are 30,000 frames.
      end_time = start_time + machine::from_seconds(*options.seconds);
      monitor.set_end_frame(uint64_t(std::llround(*options.seconds * sp::mix_rate)));
    }
    next_flush = machine.clock.now() + AUDIO_FLUSH_PERIOD;
    // Due at once, so the position shows on the first call of keep_playing.
    next_display = machine.clock.now();
  };
  // Returns false when the song is over. The end is settled before the time is tested, so a repeat
  // noticed in this call can end the run in it; min keeps an earlier end set by --seconds.
  auto keep_playing = [&] {
    // The song ends where its first repeated row would sound: on a software output one turn
    // of the ring after it was mixed, on the card's own voices when its tick comes.
    if (!options.loop && monitor.repeated())
      end_time =
          std::min(end_time, gus ? monitor.repeat_time() : start_time + sp::output_duration(monitor.end_frame()));
    machine::Time now = machine.clock.now();
    if (now >= end_time) {
      // The last stretch, with what is still inside the mixer's converters.
      sound.clear();
      // Finishes at end_time rather than now, so a call that comes late does not lengthen the
      // sound.
      machine.audio.finish(end_time, sound);
      wav.write(sound);
      if (live) live->play(sound);
      return false;
    }
    if (now >= next_flush) {
      take_sound(std::min(now, end_time), true);
      // Counted from now, not from the time that was due, so a late call is not followed by a
      // burst of flushes.
      next_flush = now + AUDIO_FLUSH_PERIOD;
    }
    if (live && now >= next_display) {
      // The carriage return rewrites one terminal line in place, and the fixed widths cover the
      // figures drawn before.
      fprintf(stderr, "\r  order %3u  pattern %3u  row %2u ", unsigned(monitor.order()),
              unsigned(sp::order_entry(monitor.order())), unsigned(monitor.row()));
      next_display = now + POSITION_DISPLAY_PERIOD;
    }
    return true;
  };
  show::ModulePlayResult result;
  machine.run_program([&] { result = show::play_module(request, started, keep_playing); });

  if (live) {
    // Ends the line that was being rewritten, so an error message below starts on a fresh one.
    fprintf(stderr, "\n");
    live->drain();
  }
  std::string failure = failure_text(result, options, module.image.size());
  if (!failure.empty()) {
    fprintf(stderr, "korvadin-play: %s: %s\n", path.c_str(), failure.c_str());
    return 1;
  }
  // Closing is checked too: a file that cannot be completed makes the exit status 1 even though
  // the module played.
  if (options.wav_path && !wav.close()) {
    fprintf(stderr, "korvadin-play: cannot write %s\n", options.wav_path->c_str());
    return 1;
  }
  return 0;
}

}  // namespace host
