#include "host/show/session.h"

#include <unistd.h>

#include <cstdio>

#include "host/session/file_outputs.h"
#include "host/session/inputs.h"
#include "host/session/stop_signals.h"
#include "host/show/cards_from_setup.h"
#include "show/control/run_show.h"
#include "show/program/fatal_exit.h"

namespace host {

int run_show_session(const ShowOptions& options, FrontEnd* front_end, ShowReport* report) {
  Session session(machine_config_for(options));
  machine::FrontPanel& panel = session.panel();
  follow_setup(session.machine(), options);
  int status = 0;

  bool output_ends_a_line = true;
  panel.on_output([&output_ends_a_line](const char* bytes, size_t count) {
    fwrite(bytes, 1, count, stdout);
    if (count) output_ends_a_line = bytes[count - 1] == '\n' || bytes[count - 1] == '\r';
  });

  WavOutput wav;
  if (options.wav_path) {
    if (!wav.open(*options.wav_path)) {
      fprintf(stderr, "korvadin: cannot write %s\n", options.wav_path->c_str());
      return 1;
    }
    session.add(wav);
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

  session.run([] { show::run_show(); });

  if (report) {
    report->show_seconds = machine::to_seconds(panel.now());
    report->pictures = session.report();
  }
  status = shots.ok() ? 0 : 1;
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
