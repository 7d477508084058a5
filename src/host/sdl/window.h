// The window: shows the newest picture of the virtual PC at 4:3 with sharp pixels, and turns
// keys into the PC keyboard's scan codes. It lives on the main thread; the virtual PC runs on
// another and meets the window only through offer_picture(), take_key_bytes() and
// quit_requested(), so a slow present never holds up the machine or its sound.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/sdl/window_keys.h"
#include "machine/frame.h"

namespace host {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // scale 0: the largest sharp 4:3 size that fits the desktop. Returns false with a line for the
  // user in `error` when no window can be had (no display: unless SDL_VIDEODRIVER asks for one
  // of SDL's off-screen drivers, a window nobody sees is no window). The window appears with the
  // first picture a moment after run() starts, so a program that fails at once never flashes it.
  // The sound library installs no signal handlers: the program reads the signals itself.
  bool open(const std::string& title, int scale, bool fullscreen, std::string& error);

  // From the machine's thread.
  void offer_picture(std::shared_ptr<const machine::Frame> picture);  // replaces one not yet shown
  std::vector<uint8_t> take_key_bytes();
  // The close button or the quit key (Ctrl+F9).
  bool quit_requested() const { return quit_requested_; }
  // Whether the record key (Ctrl+F5) was pressed since the last call.
  bool take_record_request() { return record_requested_.exchange(false); }

  // On the main thread: reads events and presents pictures until `done` is set (wake() makes it
  // look at once).
  void run(const std::atomic<bool>& done);
  void wake();

  struct Report {
    uint64_t presented = 0;
    uint64_t skipped = 0;  // pictures replaced by a newer one before they could be shown
    std::string renderer;
    double refresh_hz = 0;
    bool appeared = false;  // the window was ever shown on the screen
  };
  Report report() const;

 private:
  void handle(const SDL_Event& event);
  void take_new_picture();
  void draw();
  SDL_Rect picture_rect() const;
  void save_screenshot();
  void toggle_full_screen();
  bool full_screen() const;
  void show_pointer(bool shown);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false;                     // drawn by the processor: one sharp scaling step only
  SDL_Texture* picture_texture_ = nullptr;    // the frame as scanned out
  SDL_Texture* prescaled_texture_ = nullptr;  // a whole-number enlargement, smoothed to the window
  int prescale_x_ = 0, prescale_y_ = 0;
  bool prescaled_stale_ = true;
  std::shared_ptr<const machine::Frame> shown_ = std::make_shared<const machine::Frame>();  // for screenshots
  double refresh_hz_ = 60;
  uint32_t wake_event_ = 0;
  std::atomic<bool> wake_pending_{false};
  bool shown_on_screen_ = false;
  bool pointer_shown_ = true;
  std::chrono::steady_clock::time_point last_motion_;
  SDL_Rect windowed_bounds_{};  // where the window was before a full screen of our own making
  bool own_full_screen_ = false;

  std::mutex mutex_;  // guards what the machine's thread hands over
  std::shared_ptr<const machine::Frame> offered_;
  bool picture_offered_ = false;
  std::vector<uint8_t> key_bytes_;
  std::atomic<bool> quit_requested_{false};
  std::atomic<bool> record_requested_{false};
  WindowKeys keys_;  // on the main thread
  uint64_t presented_ = 0;
  std::atomic<uint64_t> skipped_{0};
};

}  // namespace host
