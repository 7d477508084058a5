// The window front end: shows each frame at 4:3 with a sharp scaler, plays the sound through
// the audio device with a small fixed latency, feeds keys to the virtual keyboard as scan codes
// and paces the virtual clock against the wall clock.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/show_session.h"

namespace host {

class SdlWindow : public FrontEnd {
 public:
  SdlWindow() = default;
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Returns false with a reason when no window or no audio device can be had.
  bool open(const std::string& title, int scale, bool fullscreen, std::string& error);
  void frame(machine::Machine& machine, const machine::Frame& picture, const std::vector<int16_t>& sound) override;

 private:
  void show(const machine::Frame& picture);
  void handle_events(machine::Machine& machine);
  void pace(machine::Machine& machine);
  void save_screenshot(const machine::Frame& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_texture_ = nullptr;   // the frame as scanned out
  SDL_Texture* upscaled_texture_ = nullptr;  // whole-number enlargement, then smoothed to the window
  int texture_width_ = 0, texture_height_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  uint64_t wall_start_ms_ = 0;
  int64_t virtual_start_ms_ = -1;
  int screenshot_count_ = 0;
  machine::Frame last_picture_;
};

}  // namespace host
