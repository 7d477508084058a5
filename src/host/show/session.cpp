#include "host/show/session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/session/file_outputs.h"
#include "host/session/inputs.h"
#include "host/session/stop_signals.h"
#include "host/show/cards_from_setup.h"
#include "host/show/song_check.h"
#include "show/control/run_show.h"
#include "show/control/start_up.h"
#include "show/program/fatal_exit.h"
#include "show/setup/run_menu.h"

namespace host {

namespace {

// A song the show cannot play gives a silent show (or the program's "File not found"): the
// viewer hears why once, before it starts. The card is the one the saved answers name; before
// any answers, a Sound Blaster as the menus give it.
void say_if_song_cannot_play(const machine::FrontPanel& panel, const ShowOptions& options) {
  FILE* file = panel.open_file(show::MODULE_FILE_NAME, "rb");
  if (!file) return;  // the program says "File not found" itself
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  fclose(file);
  uint8_t device_byte = MENUS_SOUND_BLASTER;
  if (!options.setup_again)
    if (auto config = saved_config(panel)) device_byte = config->device_code();
  if (auto why = why_song_cannot_play(bytes, device_byte))
    fprintf(stderr, "korvadin: %s/%s cannot play in the show: %s\n", options.directory.c_str(), show::MODULE_FILE_NAME,
            why->c_str());
}

}  // namespace

int run_show_session(const ShowOptions& options, FrontEnd* front_end, ShowReport* report) {
  Session session(machine_config_for(options));
  machine::FrontPanel& panel = session.panel();
  bool menus_ask = follow_setup(session.machine(), options);
  // Nobody could answer the setup menus: the run would wait in them for ever.
  if (!front_end && menus_ask && options.keys.empty()) {
    fprintf(stderr,
            "korvadin: %s has no korvadin.cfg, so the show would wait in its setup menus: give --keys to "
            "answer them, a korvadin.cfg, or run korvadin --setup in a window\n",
            options.directory.c_str());
    return 1;
  }
  say_if_song_cannot_play(panel, options);
  int status = 0;

  // What the program prints goes to stdout, unless the sound streams there.
  FILE* program_output = options.wav_path == "-" ? stderr : stdout;
  bool output_ends_a_line = true;
  panel.on_output([&output_ends_a_line, program_output](const char* bytes, size_t count) {
    fwrite(bytes, 1, count, program_output);
    if (count) output_ends_a_line = bytes[count - 1] == '\n' || bytes[count - 1] == '\r';
  });
  // Headless, nobody presses Escape in the last clip: its first pass is the end of the show.
  bool reached_last_clip = false;
  if (!front_end && !options.until_seconds) {
    show::on_last_clip_pass([&reached_last_clip, &panel] {
      reached_last_clip = true;
      panel.request_power_off();
    });
  } else {
    show::on_last_clip_pass(nullptr);
  }

  WavOutput wav;
  if (options.wav_path) {
    if (!wav.open(*options.wav_path)) {
      fprintf(stderr, "korvadin: %s\n", wav.error().c_str());
      return 1;
    }
    session.add(wav);
    wav.end_run_on_failure(panel);
  }
  // In a window the front end records, when and what the user asks for.
  VideoOutput video;
  if (options.video_path && !front_end) {
    std::string error;
    if (!video.open(*options.video_path, options.video_width, options.video_height, panel, true, error)) {
      fprintf(stderr, "korvadin: %s\n", error.c_str());
      return 1;
    }
    session.add(static_cast<SoundOutput&>(video));
  }
  if (front_end) front_end->attach(session);

  Shots shots(options.shots);
  session.add(shots);
  if (video.recording()) session.add(static_cast<PictureOutput&>(video));
  ScriptedKeys keys(options.keys);
  session.add(keys);
  StopSignals stop_signals;
  if (!front_end) session.add(stop_signals);
  if (options.until_seconds) panel.power_off_at(machine::from_seconds(*options.until_seconds));
  // Headless, the scripted keys are all the keys there will be: menus still waiting a second
  // after the last of them would wait for ever.
  bool menus_left_waiting = false;
  double last_key_seconds = 0;
  for (const KeyAction& key : options.keys) last_key_seconds = std::max(last_key_seconds, key.seconds);
  if (!front_end && menus_ask && !options.until_seconds) {
    machine::Time give_up_after = machine::from_seconds(last_key_seconds + 1);
    panel.every(machine::from_seconds(1), [&panel, &menus_left_waiting, give_up_after] {
      if (panel.now() < give_up_after || !show::menu_waits_for_key()) return;
      menus_left_waiting = true;
      panel.request_power_off();
    });
  }

  session.run([] { show::run_show(); });

  show::on_last_clip_pass(nullptr);
  if (reached_last_clip)
    fprintf(stderr,
            "korvadin: the show reached its last clip, which repeats until Escape: the run ends after "
            "its first pass (--until runs on)\n");
  if (menus_left_waiting) {
    fprintf(stderr,
            "korvadin: the setup menus still wait for a key after the last of --keys (at %.2f s): nothing "
            "else will answer them, so the run ends here\n",
            last_key_seconds);
    status = 1;
  }
  if (report) {
    report->show_seconds = machine::to_seconds(panel.now());
    report->pictures = session.report();
  }
  if (!shots.ok()) status = 1;
  fflush(stdout);
  if (options.wav_path && !wav.close()) {
    fprintf(stderr, "korvadin: %s\n", wav.error().c_str());
    status = 1;
  }
  std::string video_error;
  if (!video.finish(video_error)) {
    fprintf(stderr, "korvadin: %s\n", video_error.c_str());
    status = 1;
  }
  // The program's own words went to stdout as they were; the shell hears from us whether it
  // ended well (its end, or the viewer's) or on an error.
  // On a terminal the program's last words end their line, whatever follows them (our line on
  // stderr, or the shell's prompt).
  if (!output_ends_a_line && isatty(STDOUT_FILENO)) {
    fputc('\n', stdout);
    fflush(stdout);
  }
  if (!show::failure_reason().empty()) {
    fprintf(stderr, "korvadin: the show ended on an error: %s\n", show::failure_reason().c_str());
    status = 1;
  }
  if (int signal_number = stop_signal()) {
    fprintf(stderr, "korvadin: stopped by signal %d at %.2f s of show; the files end there\n", signal_number,
            machine::to_seconds(panel.now()));
    status = exit_status_after(signal_number);
  }
  return status;
}

}  // namespace host
