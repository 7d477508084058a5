/*
 * Expands the inputs into entries, refuses option clashes before the first session starts, then
 * runs one play session per entry. How each session ends decides the next index: forward, back
 * through the stack of played modules, or out of the loop. Failures are remembered by index, so
 * entries must keep their order once the loop has begun.
 */
#include "host/play/list.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "host/play/module_list.h"
#include "host/session/output_paths.h"
#include "host/session/stop_signals.h"

namespace host {

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

void refuse(PlayHost& host, const std::string& why) { say(host, "korvadin-play: " + why); }

}  // namespace

int play_list(const PlayOptions& options, PlayHost& host) {
  std::vector<ListEntry> entries = expand_inputs(options.inputs);
  std::vector<std::string> wav_paths;  // with --wav-dir
  size_t count = entries.size();
  if (count > 1 && (options.wav_path || options.trace_path)) {
    refuse(host, std::string(options.wav_path ? "--wav" : "--trace") + " writes one module's file, and there are " +
                     std::to_string(count) + " modules: use --wav-dir DIR");
    return EXIT_USAGE;
  }
  if (count > 1 && options.loop && options.headless) {
    refuse(host, "--loop with --headless would render the list for ever");
    return EXIT_USAGE;
  }
  // Shuffled before the WAV names are made: wav_paths[i] must belong to entries[i].
  if (options.shuffle) std::shuffle(entries.begin(), entries.end(), std::mt19937(std::random_device{}()));
  if (options.wav_dir) {
    std::error_code error;
    std::filesystem::create_directories(*options.wav_dir, error);
    if (error) {
      refuse(host, "cannot make the directory " + *options.wav_dir + " (" + error.message() + ")");
      return EXIT_FAILED;
    }
    wav_paths = wav_file_names(entries, *options.wav_dir);
  }
  std::vector<NamedPath> outputs, inputs;
  if (options.wav_path) outputs.push_back({"--wav", *options.wav_path});
  if (options.trace_path) outputs.push_back({"--trace", *options.trace_path});
  for (const std::string& path : wav_paths) outputs.push_back({"--wav-dir's file", path});
  for (const ListEntry& entry : entries) inputs.push_back({"the module", entry.path});
  if (auto clash = output_clash(outputs, inputs)) {
    refuse(host, *clash);
    return EXIT_USAGE;
  }

  // A list of one module plays on by itself with --loop; a longer list starts again.
  bool again = options.loop && count > 1;
  std::vector<bool> failed(count, false);
  bool any_failed = false;
  size_t index = 0;
  std::vector<size_t> played;  // the modules that played, for p
  while (index < count) {
    const ListEntry& entry = entries[index];
    // Stays Failed for an entry with an error or one that failed in an earlier round, so both take
    // the failure path below without a session.
    SessionEnd end = SessionEnd::Failed;
    if (!failed[index]) {
      if (!entry.error.empty()) {
        say(host, "korvadin-play: " + entry.path + ": " + entry.error);
      } else {
        ModuleJob job{entry.path, options.wav_path, options.trace_path, index + 1, count};
        if (options.wav_dir) job.wav_path = wav_paths[index];
        end = run_play_session(job, options, host);
      }
    }
    // Asked before the session's end is looked at, so a signal decides the exit status even after
    // a failure or a quit.
    if (stop_signal()) return exit_status_after(stop_signal());
    if (end == SessionEnd::Quit) break;
    if (end == SessionEnd::Failed) {
      any_failed = true;
      failed[index] = true;  // said once: passed over in silence when the list comes round again
    } else if (end != SessionEnd::PreviousModule) {
      played.push_back(index);
    }
    if (end == SessionEnd::PreviousModule) {
      // The module before this one that played, or this one again from its start.
      if (!played.empty()) {
        // The module being left is not pushed, and the one returned to is popped; it is pushed
        // again when it ends. With modules 0, 1, 2 and 1 failed, going back from 2 finds 0 on the
        // stack.
        index = played.back();
        played.pop_back();
      }
      continue;
    }
    ++index;
    // Without this check a looping list whose modules have all failed would go round for ever
    // without playing.
    bool something_plays = std::count(failed.begin(), failed.end(), false) > 0;
    if (index == count && again && something_plays) index = 0;
  }
  return any_failed ? EXIT_FAILED : 0;
}

}  // namespace host
