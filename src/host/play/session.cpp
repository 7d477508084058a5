#include "host/play/session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/live_audio.h"
#include "host/audio/sinc_resampler.h"
#include "host/play/console.h"
#include "host/play/module_file.h"
#include "host/play/monitor.h"
#include "host/play/pattern_view.h"
#include "host/play/song_length.h"
#include "host/play/status.h"
#include "host/session/file_outputs.h"
#include "host/session/session.h"
#include "host/session/stop_signals.h"
#include "machine/machine.h"
#include "machine/sb_dsp.h"
#include "show/control/music.h"
#include "show/control/play_module.h"
#include "show/player/api.h"
#include "show/player/seek.h"
#include "show/player/view.h"

namespace host {

namespace {

namespace sp = show::player;

constexpr machine::Time AUDIO_FLUSH_PERIOD = 20 * machine::MILLISECOND;
constexpr int PAUSED_KEY_WAIT_MS = 20;
constexpr int GAIN_STEP_DB = 3;
constexpr int GAIN_LEAST_DB = -30;
constexpr int GAIN_MOST_DB = 12;
constexpr double SEEK_STEP_SECONDS = 10;
constexpr int PATTERN_ROWS_AROUND = 8;  // the pattern view's rows above and below the current

// The machine the player needs: the chosen card where the options say it is.
machine::MachineConfig machine_for(const PlayOptions& options) {
  machine::MachineConfig config;
  config.resampler = sinc_resamplers();
  // The player's PC draws nothing: DOS has the memory up to the text screen, 736 KB.
  config.memory_top_segment = machine::MachineConfig::TEXT_SCREEN_TOP;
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

// The order entry before or after `order` that holds a pattern; the player's jump wraps past
// the end of the list, and before the first pattern there is only that pattern.
uint16_t neighbour_order(const std::vector<uint8_t>& orders, uint16_t order, int direction) {
  if (direction > 0) return uint16_t(order + 1);
  for (int k = std::min<int>(order, int(orders.size())) - 1; k >= 0; --k) {
    uint8_t entry = orders[size_t(k)];
    if (entry != sp::ORDER_MARKER && entry != sp::ORDER_END) return uint16_t(k);
  }
  return order;
}

// The length of the song said before it plays, where it matters: when it is longer than a
// headless render goes, or not known.
std::string length_note(const sp::SongLength& length, const PlayOptions& options) {
  if (options.seconds || !length.playable) return "";
  double cap = options.headless_cap_seconds;
  bool capped = options.headless && (options.loop || !length.known || length.seconds > cap);
  if (!capped && (options.loop || (length.known && length.seconds <= cap))) return "";
  std::string runs = options.loop   ? "plays on for ever with --loop"
                     : length.known ? "runs " + clock_text(length.seconds) + " before it repeats"
                                    : "runs more than " + clock_text(length.seconds) + " before it repeats";
  std::string note = "the song " + runs;
  if (capped) note += "; a headless render without --seconds stops at " + clock_text(cap);
  return note;
}

// The player starts afresh for every module, before its monitor takes the player's hooks.
FILE* with_player_reset(FILE* trace) {
  sp::reset_player();
  return trace;
}

// The audio device as one of the run's sound outputs. A run cut short by the listener or a
// signal ends in the file only: the device would hold the program up for as long as it plays.
class DeviceSound : public SoundOutput {
 public:
  explicit DeviceSound(LiveAudio& audio) : audio_(audio) {}
  void sound(const std::vector<int16_t>& frames) override {
    if (!cut_short) audio_.play(frames);
  }
  bool cut_short = false;

 private:
  LiveAudio& audio_;
};

// One module's run: the virtual PC, its sound to the WAV and the device, the trace, and the
// listener's keys and display.
class ModuleRun {
 public:
  ModuleRun(const ModuleJob& job, const PlayOptions& options, PlayHost& host, const ModuleFile& module,
            const sp::SongLength& length, FILE* trace, WavOutput& wav)
      : job_(job),
        options_(options),
        host_(host),
        module_(module),
        length_(length),
        session_(machine_for(options)),
        monitor_(with_player_reset(trace)) {
    session_.leave_sound_to_program();
    session_.add(wav);
    wav.end_run_on_failure(session_.panel());
    if (host.live) {
      device_.emplace(*host.live);
      session_.add(*device_);
    }
    monitor_.set_panel(&session_.panel());
    monitor_.set_song(length_);
    monitor_.set_stop_at_repeat(!options.loop);
    if (options.seconds)
      limit_seconds_ = *options.seconds;
    else if (options.headless)
      limit_seconds_ = options.headless_cap_seconds;
  }

  // Runs the DOS program to its end; what it said of the module, and how the run ended.
  machine::FrontPanel& panel() { return session_.panel(); }

  show::ModulePlayResult run() {
    show::ModulePlayRequest request{.device_byte = device_byte(options_),
                                    .rate_index = device_rate_index(options_),
                                    .irq = device_irq(options_),
                                    .port = device_port(options_),
                                    .image = module_.image};
    show::ModulePlayResult result;
    session_.run([&] {
      result = show::play_module(
          request, [this] { started(); }, [this] { return keep_playing(); });
    });
    if (host_.live && end_ == SessionEnd::Finished) host_.live->drain();
    return result;
  }

  SessionEnd end() const { return end_; }

 private:
  bool card_voices() const { return options_.device == PlayDevice::Gus; }
  machine::Time now() { return session_.panel().now(); }

  void started() {
    song_ = sp::song_view();
    start_time_ = now();
    // What came before the music is not kept (the host mixer's output runs a fixed latency
    // behind the clock).
    session_.take_sound(start_time_ + machine::FrontPanel::SOUND_LATENCY, false);
    if (limit_seconds_) {
      limit_time_ = start_time_ + machine::from_seconds(*limit_seconds_);
      monitor_.set_end_frame(uint64_t(std::llround(*limit_seconds_ * song_.mix_rate)));
    }
    next_flush_ = now() + AUDIO_FLUSH_PERIOD;
  }

  // The song ends where its first repeated row would sound: on a software output one turn of
  // the ring after it was mixed, on the card's own voices when its tick comes.
  machine::Time end_time() {
    machine::Time end = limit_time_;
    if (!options_.loop && monitor_.repeated())
      end = std::min(end,
                     card_voices() ? monitor_.repeat_time() : start_time_ + sp::output_duration(monitor_.end_frame()));
    return end;
  }

  bool keep_playing() {
    machine::Time end = end_time();
    if (now() >= end || ending()) return finish(std::min(now(), end));
    if (now() >= next_flush_) {
      session_.take_sound(now());
      next_flush_ = now() + AUDIO_FLUSH_PERIOD;
      press_scripted_keys();
      listen();
      if (ending()) return finish(now());
    }
    if (host_.console && host_.console->frame_due()) show(false);
    return true;
  }

  // Whether the listener or a signal asked to end here.
  bool ending() {
    if (stop_signal()) end_ = SessionEnd::Stopped;
    return end_ != SessionEnd::Finished;
  }

  // The last stretch, with what is still inside the mixer's converters; false, for the program.
  bool finish(machine::Time until) {
    if (device_ && end_ != SessionEnd::Finished) device_->cut_short = true;
    session_.finish_sound(until);
    if (host_.console && host_.console->displays()) show(false);
    return false;
  }

  // The keys of --keys whose time of play has come.
  void press_scripted_keys() {
    double played = machine::to_seconds(now() - start_time_);
    for (; next_scripted_ < options_.keys.size() && options_.keys[next_scripted_].seconds <= played && !ending();
         ++next_scripted_)
      act_on(options_.keys[next_scripted_].key);
  }

  // Where the music now sounding lies in the song's own time line: the last row placed in it,
  // and the time since that row sounded.
  double song_seconds() {
    double played = machine::to_seconds(now() - start_time_);
    if (monitor_.placements() == 0) return played;
    const PlayMonitor::Placement& placed = monitor_.placement();
    machine::Time sounded = card_voices() ? placed.time : start_time_ + sp::output_duration(placed.frame);
    return placed.song_seconds + played - machine::to_seconds(sounded - start_time_);
  }

  // Ten seconds on or back in the song's time line: the sequencer runs there from the row being
  // played, or, going back, from the song's start.
  void seek(double step) {
    const std::vector<sp::TimedRow>& line = length_.rows;
    if (!length_.known || line.empty()) return;
    double target = std::max(0.0, song_seconds() + step);
    auto after = std::upper_bound(line.begin(), line.end(), target,
                                  [](double seconds, const sp::TimedRow& row) { return seconds < row.seconds; });
    size_t index = after == line.begin() ? 0 : size_t(after - line.begin()) - 1;
    sp::PlayerView view = sp::player_view();
    long here = monitor_.line_index(sp::row_key(view.order, view.row));
    auto order = uint16_t(line[index].key >> 8);
    auto row = uint8_t(line[index].key);
    sp::SeekResult result = sp::seek_to_row(order, row, here < 0 || long(index) <= here);
    if (!result.reached) result = sp::seek_to_row(order, row, true);
    monitor_.seeked(order, row, result.frames_moved);
  }

  // Acts on the listener's keys since the last look.
  void listen() {
    if (!host_.console || options_.headless) return;
    for (PlayKey key = host_.console->key(); key != PlayKey::None && !ending(); key = host_.console->key()) {
      if (key == PlayKey::TogglePause)
        pause();
      else
        act_on(key);
    }
  }

  // Everything stands still, the music, its time and the machine, until space comes again.
  void pause() {
    if (host_.live) host_.live->set_paused(true);
    show(true);
    while (!ending()) {
      PlayKey key = host_.console->key(PAUSED_KEY_WAIT_MS);
      if (key == PlayKey::TogglePause) break;
      act_on(key);
      if (host_.console->frame_due()) show(true);
    }
    if (host_.live) host_.live->set_paused(false);
  }

  // Any key but space: a jump, the gain, or the end of this module.
  void act_on(PlayKey key) {
    // Once the song's end was read it is over: it sounds within the output's lead, and a jump
    // would start it again.
    bool over = !options_.loop && monitor_.repeated();
    bool moves = key == PlayKey::NextOrder || key == PlayKey::PreviousOrder || key == PlayKey::SeekBack ||
                 key == PlayKey::SeekForward;
    if (over && moves) return;
    switch (key) {
      case PlayKey::NextOrder:
      case PlayKey::PreviousOrder: {
        // Twice before the next row: the second goes on from where the first went.
        uint16_t from = jumped_ && monitor_.rows_read() == rows_at_jump_ ? jump_target_ : sp::player_view().order;
        jump_target_ = neighbour_order(song_.orders, from, key == PlayKey::NextOrder ? 1 : -1);
        show::jump_music(uint8_t(jump_target_));
        bool wrapped = key == PlayKey::NextOrder && sp::player_view().next_order - 1 < from + 1;
        jump_target_ = uint16_t(sp::player_view().next_order - 1);
        jumped_ = true;
        rows_at_jump_ = monitor_.rows_read();
        monitor_.forget_played_rows();
        // On past the last order entry is on past the song's end.
        if (wrapped) monitor_.end_at_next_row();
        return;
      }
      case PlayKey::SeekBack:
      case PlayKey::SeekForward: seek(key == PlayKey::SeekForward ? SEEK_STEP_SECONDS : -SEEK_STEP_SECONDS); return;
      case PlayKey::Help: help_ = !help_; return;
      case PlayKey::PatternView: pattern_view_ = !pattern_view_; return;
      case PlayKey::Message: message_ = !message_; return;
      case PlayKey::Louder:
      case PlayKey::Softer:
        host_.gain_db = std::clamp(host_.gain_db + (key == PlayKey::Louder ? GAIN_STEP_DB : -GAIN_STEP_DB),
                                   GAIN_LEAST_DB, GAIN_MOST_DB);
        if (host_.live) host_.live->set_gain(std::pow(10.0, host_.gain_db / 20.0));
        return;
      case PlayKey::NextModule: end_ = SessionEnd::NextModule; return;
      case PlayKey::PreviousModule: end_ = SessionEnd::PreviousModule; return;
      case PlayKey::Quit: end_ = SessionEnd::Quit; return;
      default: break;
    }
    int channel = muted_channel_of(key);
    if (channel >= 0 && channel < song_.channel_count)
      sp::set_channel_muted(uint8_t(channel), !sp::channel_muted(uint8_t(channel)));
  }

  void show(bool paused) {
    PlayStatus status;
    status.title = printable_title(song_.title);
    status.file = job_.path;
    status.module_number = job_.number;
    status.module_count = job_.count;
    status.elapsed_seconds = song_seconds();
    // Where this play ends: where the song repeats, or the limit when that comes first.
    bool song_ends_first = length_.known && !options_.loop && (!limit_seconds_ || length_.seconds < *limit_seconds_);
    if (song_ends_first) {
      status.total_seconds = length_.seconds;
    } else if (limit_seconds_) {
      status.total_seconds = limit_seconds_;
    } else if (length_.playable && !options_.loop) {
      status.total_seconds = length_.seconds;
      status.total_at_least = true;
    }
    status.paused = paused;
    status.rendering = options_.headless;
    status.gain_db = host_.gain_db;
    status.help = help_;
    read_player_status(status, song_);
    // Past the song's end the player has read on ahead: the position stays at the last row heard.
    if (!options_.loop && monitor_.repeated()) {
      status.order = last_position_.order;
      status.pattern = last_position_.pattern;
      status.row = last_position_.row;
      status.tempo = last_position_.tempo;
      status.speed = last_position_.speed;
    }
    last_position_ = status;
    for (size_t c = 0; c < status.levels.size(); ++c) status.muted.push_back(sp::channel_muted(uint8_t(c)));
    if (message_) {
      std::vector<std::string> message = song_message(module_.image);
      if (message.empty()) message = {"(the song has no message)"};
      status.extra_lines = message;
    }
    if (pattern_view_) {
      if (!pattern_ || shown_pattern_ != status.pattern) {
        pattern_ = read_pattern(module_.image, status.pattern);
        shown_pattern_ = status.pattern;
      }
      // The rows the screen has room for below the rest, the current one in the middle.
      int room = host_.console->rows() - 1 - 3 - (help_ ? 3 : 0) - int(status.extra_lines.size());
      int rows = std::clamp(room, 1, 2 * PATTERN_ROWS_AROUND + 1);
      if (rows % 2 == 0) --rows;
      for (std::string& line : pattern_lines(*pattern_, status.row, song_.channel_count, rows,
                                             size_t(std::max(host_.console->columns() - 1, 1))))
        status.extra_lines.push_back(line);
    }
    host_.console->show(status);
  }

  const ModuleJob& job_;
  const PlayOptions& options_;
  PlayHost& host_;
  const ModuleFile& module_;
  const sp::SongLength& length_;
  Session session_;
  std::optional<DeviceSound> device_;
  PlayMonitor monitor_;
  sp::SongView song_;  // taken when the song starts
  std::optional<double> limit_seconds_;
  machine::Time start_time_ = 0;
  machine::Time limit_time_ = machine::Clock::NEVER;
  machine::Time next_flush_ = 0;
  bool jumped_ = false;
  uint16_t jump_target_ = 0;
  uint64_t rows_at_jump_ = 0;
  size_t next_scripted_ = 0;
  bool help_ = false;
  bool pattern_view_ = false;
  bool message_ = false;
  PlayStatus last_position_;
  std::optional<PatternRows> pattern_;  // the pattern of the pattern view, unpacked
  uint8_t shown_pattern_ = 0;
  SessionEnd end_ = SessionEnd::Finished;
};

}  // namespace

void say(PlayHost& host, const std::string& line) {
  if (host.console)
    host.console->say(line);
  else
    fprintf(stderr, "%s\n", line.c_str());
}

uint32_t free_module_memory(const PlayOptions& options) {
  sp::reset_player();
  Session session(machine_for(options));
  session.leave_sound_to_program();
  show::ModulePlayRequest request{.device_byte = device_byte(options),
                                  .rate_index = device_rate_index(options),
                                  .irq = device_irq(options),
                                  .port = device_port(options),
                                  .image = {}};
  show::ModulePlayResult result;
  // No module: the program stops at the load, having seen what DOS has left.
  session.run([&] {
    result = show::play_module(
        request, [] {}, [] { return false; });
  });
  sp::reset_player();
  return result.free_bytes;
}

SessionEnd run_play_session(const ModuleJob& job, const PlayOptions& options, PlayHost& host) {
  const std::string& path = job.path;
  auto fail = [&](const std::string& reason) {
    say(host, "korvadin-play: " + path + ": " + reason);
    return SessionEnd::Failed;
  };
  ModuleFile module;
  std::string reason;
  if (!read_module_file(path, module, reason)) return fail(reason);
  for (const std::string& notice : module.notices) say(host, "korvadin-play: " + path + ": " + notice);

  sp::SongLength length = measure_song_length(module.image, options);
  std::string note = length_note(length, options);
  if (!note.empty()) say(host, "korvadin-play: " + path + ": " + note);

  // The files take their names only once complete: a module refused below leaves them as they were.
  OutputFile trace;
  if (job.trace_path && !trace.open(*job.trace_path)) return fail(trace.error());
  WavOutput wav;
  if (job.wav_path && !wav.open(*job.wav_path)) return fail(wav.error());

  ModuleRun run(job, options, host, module, length, trace.stdio(), wav);
  if (job.trace_path) trace.end_run_on_failure(run.panel());
  std::string failure = failure_text(run.run(), options, module.image.size());
  if (!failure.empty()) return fail(failure);
  if (!wav.close()) return fail(wav.error());
  if (job.trace_path && !trace.finish()) return fail(trace.error());
  return run.end();
}

}  // namespace host
