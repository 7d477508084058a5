/*
 * Gives the virtual PC its screen, speaker and keyboard through SDL. After open() has succeeded,
 * each frame() call queues the sound, passes key events to the machine, waits until wall time has
 * caught up with virtual time, and then draws. The sound goes first so that the device has
 * something to play while pace() sleeps.
 */
#include "host/sdl_window.h"

#include <cstdio>

#include "host/key_script.h"
#include "host/png_writer.h"
#include "machine/audio_mixer.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace host {

namespace {

constexpr int LOGICAL_WIDTH = 640;  // the 4:3 shape of a VGA monitor
constexpr int LOGICAL_HEIGHT = 480;
constexpr uint32_t AUDIO_LATENCY_MS = 60;
// Tested before a new chunk is added, so the queue can exceed this by one chunk.
constexpr uint32_t AUDIO_MAX_QUEUE_MS = 250;

// SDL's key positions to the PC keyboard's scan codes (set 1).
std::optional<KeyCode> scan_code_for(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
    return key_by_name(std::string(1, char('a' + (key - SDL_SCANCODE_A))));
  // SDL places 0 after 9, so 0 would break the character arithmetic and has its own case below.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9)
    return key_by_name(std::string(1, char('1' + (key - SDL_SCANCODE_1))));
  // F1 to F10 are consecutive in set 1: F10 gives 0x3B + 9 = 0x44. F11 and F12 do not continue the
  // run and get no code.
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return KeyCode{false, uint8_t(0x3B + (key - SDL_SCANCODE_F1))};
  switch (key) {
    case SDL_SCANCODE_0: return KeyCode{false, 0x0B};
    case SDL_SCANCODE_ESCAPE: return KeyCode{false, 0x01};
    case SDL_SCANCODE_RETURN: return KeyCode{false, 0x1C};
    // The flag tells apart keys that share a code, here keypad Enter from the main Enter, and
    // below right Ctrl from left Ctrl.
    case SDL_SCANCODE_KP_ENTER: return KeyCode{true, 0x1C};
    case SDL_SCANCODE_SPACE: return KeyCode{false, 0x39};
    case SDL_SCANCODE_BACKSPACE: return KeyCode{false, 0x0E};
    case SDL_SCANCODE_TAB: return KeyCode{false, 0x0F};
    case SDL_SCANCODE_MINUS: return KeyCode{false, 0x0C};
    case SDL_SCANCODE_EQUALS: return KeyCode{false, 0x0D};
    case SDL_SCANCODE_LSHIFT: return KeyCode{false, 0x2A};
    case SDL_SCANCODE_RSHIFT: return KeyCode{false, 0x36};
    case SDL_SCANCODE_LCTRL: return KeyCode{false, 0x1D};
    case SDL_SCANCODE_RCTRL: return KeyCode{true, 0x1D};
    case SDL_SCANCODE_LALT: return KeyCode{false, 0x38};
    case SDL_SCANCODE_UP: return KeyCode{true, 0x48};
    case SDL_SCANCODE_DOWN: return KeyCode{true, 0x50};
    case SDL_SCANCODE_LEFT: return KeyCode{true, 0x4B};
    case SDL_SCANCODE_RIGHT: return KeyCode{true, 0x4D};
    default: return std::nullopt;
  }
}

}  // namespace

// Releases in reverse order of creation, since textures belong to the renderer and the renderer to
// the window. The checks let it clean up after an open() that stopped halfway.
SdlWindow::~SdlWindow() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (upscaled_texture_) SDL_DestroyTexture(upscaled_texture_);
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// On failure `error` holds the reason, and whatever was already created waits for the destructor.
// A scale of 2 gives a 1280 by 960 window.
bool SdlWindow::open(const std::string& title, int scale, bool fullscreen, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  uint32_t flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, LOGICAL_WIDTH * scale,
                             LOGICAL_HEIGHT * scale, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  // Render targets are needed for the two-step enlargement in show(); the software renderer is the
  // fallback.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, LOGICAL_WIDTH, LOGICAL_HEIGHT);

  SDL_AudioSpec wanted{}, granted{};
  wanted.freq = machine::AudioMixer::OUTPUT_RATE_HZ;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  // The final 0 permits no format changes, so SDL converts for the device itself and the byte
  // arithmetic on the queue can rely on the wanted format.
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
  if (!audio_) {
    error = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  // A cushion against late frames. If the rate were 48000 Hz, it would be 48000 * 60 / 1000 = 2880
  // frames, or 5760 samples.
  std::vector<int16_t> silence(size_t(wanted.freq) * AUDIO_LATENCY_MS / 1000 * 2, 0);
  SDL_QueueAudio(audio_, silence.data(), uint32_t(silence.size() * sizeof(int16_t)));
  SDL_PauseAudioDevice(audio_, 0);
  wall_start_ms_ = SDL_GetTicks64();
  return true;
}

void SdlWindow::frame(machine::Machine& machine, const machine::Frame& picture, const std::vector<int16_t>& sound) {
  // Kept because handle_events() takes the screenshot and is not handed the picture.
  last_picture_ = picture;
  if (!sound.empty()) {
    // A stereo frame takes 4 bytes, so at 48000 Hz, for instance, 19200 queued bytes would be 100
    // ms.
    uint32_t queued_ms = SDL_GetQueuedAudioSize(audio_) * 1000 / (machine::AudioMixer::OUTPUT_RATE_HZ * 4);
    if (queued_ms > AUDIO_MAX_QUEUE_MS) SDL_ClearQueuedAudio(audio_);  // fell far behind: start afresh
    SDL_QueueAudio(audio_, sound.data(), uint32_t(sound.size() * sizeof(int16_t)));
  }
  handle_events(machine);
  pace(machine);
  show(picture);
}

void SdlWindow::show(const machine::Frame& picture) {
  // Textures are rebuilt only when the picture size changes, as on a switch of video mode.
  if (!picture_texture_ || texture_width_ != picture.width || texture_height_ != picture.height) {
    if (picture_texture_) SDL_DestroyTexture(picture_texture_);
    if (upscaled_texture_) SDL_DestroyTexture(upscaled_texture_);
    texture_width_ = picture.width;
    texture_height_ = picture.height;
    // SDL reads this hint when a texture is created, so it must be set anew before each of the
    // two.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                         picture.height);
    // Enlarge by whole numbers with sharp pixels first, then let the smooth filter only bridge
    // the last fraction to the window: crisp, but without uneven rows.
    int factor_x = std::max(1, 1280 / picture.width), factor_y = std::max(1, 960 / picture.height);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A 320 by 200 picture gets factors 1280 / 320 = 4 and 960 / 200 = 4, making 1280 by 800; the
    // copy to the window then stretches that to 4:3.
    upscaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                          picture.width * factor_x, picture.height * factor_y);
  }
  SDL_UpdateTexture(picture_texture_, nullptr, picture.rgb.data(), picture.width * 3);
  // Without a usable target, the picture is scaled to the window in one step with sharp pixels.
  if (upscaled_texture_ && SDL_SetRenderTarget(renderer_, upscaled_texture_) == 0) {
    // Logical scaling is off while drawing into the texture, so the copy fills it exactly; it must
    // be restored before drawing to the window.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderCopy(renderer_, picture_texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetLogicalSize(renderer_, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, upscaled_texture_, nullptr, nullptr);
  } else {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, picture_texture_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
}

void SdlWindow::handle_events(machine::Machine& machine) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      // Only a request: the remaining events are still handled and the current frame is still
      // drawn.
      machine.request_power_off();
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      bool press = event.type == SDL_KEYDOWN;
      SDL_Scancode key = event.key.keysym.scancode;
      if (press && key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        continue;  // the front end's own key: the program does not see it
      }
      // The release needs no test, as F12 has no scan code and so sends nothing.
      if (press && key == SDL_SCANCODE_F12) {
        save_screenshot(last_picture_);
        continue;
      }
      // One key event can yield several bytes, which must reach the keyboard in order.
      if (auto code = scan_code_for(key))
        for (uint8_t byte : scan_bytes(*code, press)) machine.keyboard->send(byte);
    }
  }
}

// Compares the time elapsed on both clocks since a shared starting point. If the machine has
// advanced 4000 ms and the wall clock 3980 ms, it sleeps 20 ms. A lag of up to 500 ms is made up
// by not sleeping.
void SdlWindow::pace(machine::Machine& machine) {
  int64_t virtual_ms = machine.clock.now() / machine::MILLISECOND;
  // A negative start means not yet set, so the first call ties both clocks together.
  if (virtual_start_ms_ < 0) {
    virtual_start_ms_ = virtual_ms;
    wall_start_ms_ = SDL_GetTicks64();
  }
  int64_t ahead_ms = (virtual_ms - virtual_start_ms_) - int64_t(SDL_GetTicks64() - wall_start_ms_);
  if (ahead_ms > 0) {
    SDL_Delay(uint32_t(ahead_ms));
  } else if (ahead_ms < -500) {
    // The host could not keep up for a while: carry on from here rather than rushing to catch up.
    virtual_start_ms_ = virtual_ms;
    // Both starts move together; changing one alone would shift every later comparison.
    wall_start_ms_ = SDL_GetTicks64();
  }
}

void SdlWindow::save_screenshot(const machine::Frame& picture) {
  char name[32];
  // The number is padded to three digits, so 7 becomes 007, and the counter advances even if
  // writing fails.
  snprintf(name, sizeof name, "korvadin-%03d.png", screenshot_count_++);
  std::string error;
  if (write_png(name, picture, &error))
    fprintf(stderr, "korvadin: screenshot %s\n", name);
  else
    fprintf(stderr, "korvadin: cannot write %s: %s\n", name, error.c_str());
}

}  // namespace host
