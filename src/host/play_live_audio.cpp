/*
 * Sends the mixer's stereo sound to SDL's default output and paces the caller by blocking it: play
 * queues first, then sleeps in 5 ms steps until at most 150 ms are left.
 */
#include "host/play_live_audio.h"

#include "machine/audio_mixer.h"

namespace host {

namespace {
constexpr uint32_t QUEUE_AHEAD_MS = 150;
constexpr uint32_t WAIT_STEP_MS = 5;
constexpr uint32_t BYTES_PER_FRAME = 4;

uint32_t queued_ms(SDL_AudioDeviceID device) {
  return SDL_GetQueuedAudioSize(device) * 1000 / (machine::AudioMixer::OUTPUT_RATE_HZ * BYTES_PER_FRAME);
}
}  // namespace

LiveAudio::~LiveAudio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool LiveAudio::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec wanted{}, granted{};
  wanted.freq = machine::AudioMixer::OUTPUT_RATE_HZ;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  // With no changes allowed (the last 0), SDL converts for the hardware itself, so the queue stays
  // in the wanted format and queued_ms can count on it.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
  if (!device_) {
    error = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  // SDL opens a device paused; left so, the queue would not shrink and the waits in play and drain
  // would not end.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void LiveAudio::play(const std::vector<int16_t>& frames) {
  if (!device_ || frames.empty()) return;
  SDL_QueueAudio(device_, frames.data(), uint32_t(frames.size() * sizeof(int16_t)));
  while (queued_ms(device_) > QUEUE_AHEAD_MS) SDL_Delay(WAIT_STEP_MS);
}

void LiveAudio::drain() {
  if (!device_) return;
  while (SDL_GetQueuedAudioSize(device_) > 0) SDL_Delay(WAIT_STEP_MS);
}

}  // namespace host
