// The audio device for korvadin-play without --headless: queues what the machine plays and
// holds the virtual clock back to the pace of the sound card.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class LiveAudio {
 public:
  LiveAudio() = default;
  ~LiveAudio();
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  bool open(std::string& error);
  // Queues interleaved stereo frames at the host mixer's rate; waits while the device has
  // more than a short stretch still to play.
  void play(const std::vector<int16_t>& frames);
  // Waits until everything queued has been heard.
  void drain();

 private:
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace host
