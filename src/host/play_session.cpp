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
#include "machine/dos.h"
#include "machine/machine.h"
#include "show/pc_ports.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/output_timing.h"
#include "show/player/settings.h"
#include "show/player/song.h"

namespace host {

namespace {

namespace sp = show::player;
using machine::Registers;
using namespace show::pc_ports;

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x0100;
constexpr uint16_t POLL_DIVISOR = 17045;  // 70 Hz
constexpr machine::Time AUDIO_FLUSH_PERIOD = 20 * machine::MILLISECOND;
constexpr machine::Time POSITION_DISPLAY_PERIOD = 100 * machine::MILLISECOND;

// What the program found wrong, said once by the session.
struct ProgramFailure {
  std::string message;
};

Registers player(sp::PlayerFunction function, Registers r = {}) {
  r.set_al(uint8_t(function));
  r.carry = false;
  sp::player_call(r);
  return r;
}

void program_timer(uint16_t divisor) {
  machine::pc().out8(PIT_CONTROL, COUNTER_0_SQUARE_WAVE);
  machine::pc().out8(PIT_COUNTER_0, uint8_t(divisor));
  machine::pc().out8(PIT_COUNTER_0, uint8_t(divisor >> 8));
}

// The timer service: a poll, then the end of interrupt, as the show's own service does it.
void poll_service(Registers&) {
  player(sp::PlayerFunction::Poll);
  machine::pc().out8(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
}

// The program gives DOS back all memory but its own block, as a DOS program does at its start.
void shrink_program() {
  Registers r;
  r.ax = DOS_RESIZE;
  r.es = machine::Dos::PSP_SEGMENT;
  r.bx = PROGRAM_PARAGRAPHS;
  machine::pc().interrupt(DOS_INTERRUPT, r);
}

// After PlayerInit, which takes the player's mixing buffers: whatever fits in what DOS still has
// free plays; the machine's memory is the only limit.
uint16_t allocate_image(const std::vector<uint8_t>& image) {
  machine::Pc& pc = machine::pc();
  size_t paragraphs = (image.size() + 15) / 16;
  Registers r;
  r.ax = DOS_ALLOCATE;
  r.bx = uint16_t(std::min<size_t>(paragraphs, 0xFFFF));
  if (paragraphs <= 0xFFFF) pc.interrupt(DOS_INTERRUPT, r);
  if (paragraphs > 0xFFFF || r.carry) {
    r.ax = DOS_ALLOCATE;
    r.bx = 0xFFFF;  // asks for more than there is: DOS answers with the largest free block
    pc.interrupt(DOS_INTERRUPT, r);
    throw ProgramFailure{"too large: the module needs " + std::to_string(image.size()) + " bytes of memory, and " +
                         std::to_string(size_t(r.bx) * 16) + " bytes of conventional memory are free"};
  }
  pc.copy_in(machine::FarPtr{r.ax, 0}, image.data(), image.size());
  return r.ax;
}

// The machine the player needs: the chosen card where the options say it is.
machine::MachineConfig machine_for(const PlayOptions& options) {
  machine::MachineConfig config;
  config.resampler = sdl_resamplers();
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
  auto take_sound = [&](machine::Time until, bool keep) {
    sound.clear();
    machine.audio.render(until, sound);
    if (!keep) return;
    wav.write(sound);
    if (live) live->play(sound);
  };
  std::string failure;

  machine.run_program([&] {
    machine::Pc& pc = machine::pc();
    try {
      shrink_program();
      Registers init;
      init.set_ah(device_byte(options));
      init.bx = uint16_t((device_irq(options) << 8) | device_rate_index(options));
      init.dx = device_port(options);
      if (player(sp::PlayerFunction::Init, init).carry) {
        char port[8];
        snprintf(port, sizeof port, "%Xh", unsigned(device_port(options)));
        throw ProgramFailure{std::string("no ") + device_name(options.device) + " answers at port " + port};
      }
      Registers load;
      load.dx = allocate_image(module.image);
      load.cx = uint16_t((module.image.size() + 15) / 16);
      if (player(sp::PlayerFunction::Load, load).carry)
        throw ProgramFailure{sp::load_error_text(sp::last_load_error())};
    } catch (const ProgramFailure& f) {
      failure = f.message;
      return;
    }
    machine::FarPtr saved_timer = pc.get_vector(TIMER_VECTOR);
    machine::FarPtr poller = pc.install_routine(machine::Dos::CODE_SEGMENT, poll_service);
    pc.cli();
    pc.set_vector(TIMER_VECTOR, poller);
    program_timer(POLL_DIVISOR);
    pc.sti();

    player(sp::PlayerFunction::ResumePoll);
    player(sp::PlayerFunction::Start);
    // The timer-driven outputs take the timer over at their start; the polls then ride on
    // their per-sample service at the same 70 Hz.
    sp::PlayerShareTimer(poller, POLL_DIVISOR);
    const machine::Time start_time = machine.clock.now();
    // What came before the music is not kept (the host mixer's output runs a fixed latency
    // behind the clock).
    take_sound(start_time + machine::AudioMixer::LATENCY, false);
    machine::Time end_time = machine::Clock::NEVER;
    if (options.seconds) {
      end_time = start_time + machine::from_seconds(*options.seconds);
      monitor.set_end_frame(uint64_t(std::llround(*options.seconds * sp::mix_rate)));
    }

    machine::Time next_flush = machine.clock.now() + AUDIO_FLUSH_PERIOD;
    machine::Time next_display = machine.clock.now();
    for (;;) {
      // The song ends where its first repeated row would sound: on a software output one turn
      // of the ring after it was mixed, on the card's own voices when its tick comes.
      if (!options.loop && monitor.repeated())
        end_time =
            std::min(end_time, gus ? monitor.repeat_time() : start_time + sp::output_duration(monitor.end_frame()));
      machine::Time now = machine.clock.now();
      if (now >= end_time) break;
      if (now >= next_flush) {
        take_sound(std::min(now, end_time), true);
        next_flush = now + AUDIO_FLUSH_PERIOD;
      }
      if (live && now >= next_display) {
        fprintf(stderr, "\r  order %3u  pattern %3u  row %2u ", unsigned(monitor.order()),
                unsigned(sp::order_entry(monitor.order())), unsigned(monitor.row()));
        next_display = now + POSITION_DISPLAY_PERIOD;
      }
      pc.halt();
    }
    // The last stretch, with what is still inside the mixer's converters.
    sound.clear();
    machine.audio.finish(end_time, sound);
    wav.write(sound);
    if (live) live->play(sound);

    player(sp::PlayerFunction::Stop);
    pc.cli();
    program_timer(0);
    pc.set_vector(TIMER_VECTOR, saved_timer);
    pc.sti();
  });

  if (live) {
    fprintf(stderr, "\n");
    live->drain();
  }
  if (!failure.empty()) {
    fprintf(stderr, "korvadin-play: %s: %s\n", path.c_str(), failure.c_str());
    return 1;
  }
  if (options.wav_path && !wav.close()) {
    fprintf(stderr, "korvadin-play: cannot write %s\n", options.wav_path->c_str());
    return 1;
  }
  return 0;
}

}  // namespace host
