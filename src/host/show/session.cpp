#include "host/show/session.h"

#include <unistd.h>

#include <cstdio>
#include <deque>

#include "host/media/png_writer.h"
#include "host/media/video_recorder.h"
#include "host/media/wav_writer.h"
#include "host/session/stop_signals.h"
#include "host/show/cards_from_setup.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "show/control/run_show.h"
#include "show/program/fatal_exit.h"

namespace host {

int run_show_session(const ShowOptions& options, FrontEnd* live, double* show_seconds) {
  machine::Machine pc(machine_config_for(options));
  follow_setup(pc, options);
  int status = 0;

  bool output_ends_a_line = true;
  pc.on_output = [&output_ends_a_line](const char* bytes, size_t count) {
    fwrite(bytes, 1, count, stdout);
    if (count) output_ends_a_line = bytes[count - 1] == '\n' || bytes[count - 1] == '\r';
  };

  WavWriter wav;
  if (options.wav_path && !wav.open(*options.wav_path, machine::AudioMixer::OUTPUT_RATE_HZ, 2)) {
    fprintf(stderr, "korvadin: cannot write %s\n", options.wav_path->c_str());
    return 1;
  }

  // In a window the live front end records, when and what the user asks for.
  VideoRecorder video;
  if (options.video_path && !live) {
    std::string error;
    if (!video.start(*options.video_path, options.video_width, options.video_height, pc, error)) {
      fprintf(stderr, "korvadin: %s\n", error.c_str());
      return 1;
    }
  }

  std::vector<int16_t> sound;
  auto take_sound = [&] {
    sound.clear();
    pc.audio.render(pc.clock.now(), sound);
    wav.write(sound);
    video.sound(sound);
  };

  // A shot shows the picture of the last retrace before its time, so the screen is scanned out
  // at a retrace only when a shot falls before the next one.
  machine::Frame screen = pc.vga->scan_out();
  auto shot_due_before = [&](machine::Time end) {
    for (const Shot& shot : options.shots) {
      machine::Time when = machine::from_seconds(shot.seconds);
      if (when >= pc.clock.now() && when <= end) return true;
    }
    return false;
  };
  pc.vga->on_retrace = [&] {
    if (shot_due_before(machine::Vga::retrace_start(pc.vga->frames_scanned()))) screen = pc.vga->scan_out();
    if (live) {
      live->retrace(pc);
    } else {
      take_sound();
      video.retrace(pc);
      if (video.failed()) pc.request_power_off();  // the reason comes when the file is closed
      if (stop_signal()) pc.request_power_off();
    }
  };
  machine::ScheduledCall feed(pc.clock, [&] {
    take_sound();
    live->sound(pc, sound);
    feed.schedule(pc.clock.now() + live->sound_period());
  });
  if (live) feed.schedule(live->sound_period());
  if (!live) catch_stop_signals();

  auto write_shot = [&](const Shot& shot) {
    std::string error;
    if (!write_png(shot.path, screen, &error)) {
      fprintf(stderr, "korvadin: cannot write %s: %s\n", shot.path.c_str(), error.c_str());
      status = 1;
    }
  };
  std::vector<bool> shot_taken(options.shots.size(), false);
  std::deque<machine::ScheduledCall> timed_calls;  // the shots and the scripted keys
  for (size_t i = 0; i < options.shots.size(); ++i) {
    timed_calls
        .emplace_back(pc.clock,
                      [&, i] {
                        write_shot(options.shots[i]);
                        shot_taken[i] = true;
                      })
        .schedule(machine::from_seconds(options.shots[i].seconds));
  }
  for (const KeyAction& action : options.keys) {
    timed_calls
        .emplace_back(pc.clock,
                      [&pc, action] {
                        for (uint8_t byte : scan_bytes(action.key, action.press)) pc.keyboard->send(byte);
                      })
        .schedule(machine::from_seconds(action.seconds));
  }
  if (options.until_seconds) pc.power_off_at(machine::from_seconds(*options.until_seconds));

  pc.run_program([] { show::run_show(); });

  // The program has ended (or the machine was switched off): what is on screen now is what
  // every later shot shows, and the sound still inside the converters comes out.
  sound.clear();
  pc.audio.finish(pc.clock.now(), sound);
  wav.write(sound);
  video.sound(sound);
  if (live) live->sound(pc, sound);
  if (show_seconds) *show_seconds = machine::to_seconds(pc.clock.now());
  screen = pc.vga->scan_out();
  for (size_t i = 0; i < options.shots.size(); ++i)
    if (!shot_taken[i]) write_shot(options.shots[i]);
  fflush(stdout);
  if (options.wav_path && !wav.close()) {
    fprintf(stderr, "korvadin: cannot write %s\n", options.wav_path->c_str());
    status = 1;
  }
  std::string video_error;
  if (!video.finish(video_error)) {
    fprintf(stderr, "korvadin: %s\n", video_error.c_str());
    status = 1;
  }
  // The program's own words went to stdout as they were; the shell hears from us whether it
  // ended well (its end, or the viewer's) or on an error.
  if (!show::failure_reason().empty()) {
    // On a terminal the line starts on a line of its own.
    if (!output_ends_a_line && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) fputc('\n', stderr);
    fprintf(stderr, "korvadin: the show ended on an error: %s\n", show::failure_reason().c_str());
    status = 1;
  }
  if (int signal_number = stop_signal()) {
    fprintf(stderr, "korvadin: stopped by signal %d at %.2f s of show; the files end there\n", signal_number,
            machine::to_seconds(pc.clock.now()));
    status = exit_status_after(signal_number);
  }
  return status;
}

}  // namespace host
