#include "host/web/browser/page.h"

#include <emscripten.h>

#include <cstdlib>
#include <deque>
#include <sstream>

#include "host/session/key_script.h"
#include "host/web/browser_keys.h"

namespace {

std::deque<uint8_t> typed_bytes;
bool stop_wanted = false;

// clang-format off
EM_ASYNC_JS(char*, page_wait_for_run, (), {
  const text = await Module.page.waitForRun();
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});
EM_JS(void, page_run_ended, (int status, const char* error), {
  Module.page.runEnded(status, UTF8ToString(error));
});
EM_JS(void, page_show_time, (double seconds), {
  Module.page.showTime(seconds);
});
EM_JS(void, page_play_sound, (const int16_t* frames, size_t count), {
  Module.page.playSound(HEAP16.subarray(frames >> 1, (frames >> 1) + count * 2));
});
EM_JS(int, page_sound_ahead, (), {
  return Module.page.soundAhead() ? 1 : 0;
});
EM_ASYNC_JS(void, page_wait_for_sound_room, (), {
  await Module.page.soundRoom();
});
EM_JS(void, page_file_written, (const char* path), {
  Module.page.fileWritten(UTF8ToString(path));
});
EM_JS(int, page_picture_wanted, (), {
  return Module.page.pictureWanted() ? 1 : 0;
});
EM_JS(void, page_show_picture, (const uint8_t* rgba, int width, int height), {
  Module.page.showPicture(rgba, width, height);
});
// clang-format on

}  // namespace

namespace host::page {

std::vector<std::string> wait_for_run() {
  char* text = page_wait_for_run();
  std::vector<std::string> arguments;
  std::stringstream lines(text);
  free(text);
  for (std::string line; std::getline(lines, line);) arguments.push_back(line);
  return arguments;
}

void run_ended(int status, const std::string& error) { page_run_ended(status, error.c_str()); }
void show_time(double seconds) { page_show_time(seconds); }
void play_sound(const int16_t* frames, size_t count) { page_play_sound(frames, count); }
bool sound_ahead() { return page_sound_ahead() != 0; }
void wait_for_sound_room() { page_wait_for_sound_room(); }
void yield() { emscripten_sleep(0); }
void file_written(const std::string& path) { page_file_written(path.c_str()); }
bool picture_wanted() { return page_picture_wanted() != 0; }
void show_picture(const uint8_t* rgba, int width, int height) { page_show_picture(rgba, width, height); }

std::vector<uint8_t> take_key_bytes() {
  std::vector<uint8_t> bytes(typed_bytes.begin(), typed_bytes.end());
  typed_bytes.clear();
  return bytes;
}

bool stop_requested() { return stop_wanted; }

void forget_input() {
  typed_bytes.clear();
  stop_wanted = false;
}

}  // namespace host::page

// Called by the page's script.
extern "C" {

// A key went down (press 1) or up (press 0); `code` is the key event's code. Returns 1 when the
// virtual PC has that key, so that the page keeps the browser from acting on it as well.
EMSCRIPTEN_KEEPALIVE int korvadin_key(const char* code, int press) {
  auto key = host::key_for_browser_code(code);
  if (!key) return 0;
  for (uint8_t byte : host::scan_bytes(*key, press != 0)) typed_bytes.push_back(byte);
  return 1;
}

// The page wants the running show to end (as when a window is closed).
EMSCRIPTEN_KEEPALIVE void korvadin_stop() { stop_wanted = true; }

}  // extern "C"
