#include "host/sdl/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "host/media/png_writer.h"

namespace host {

namespace {

constexpr int ASPECT_WIDTH = 4;  // the shape of a VGA monitor
constexpr int ASPECT_HEIGHT = 3;
constexpr int SCALE_ONE_WIDTH = 640;  // --scale N: N times 640x480
// Room left on the desktop for the window's frame and title bar.
constexpr double DECORATION_SHARE = 0.06;

// The largest 4:3 window on the desktop's usable area, in steps of 32x24.
SDL_Point fitting_window_size(int display) {
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(display, &usable);
  int height = int(usable.h * (1.0 - DECORATION_SHARE));
  int steps = std::max(1, std::min(height / 24, usable.w / 32));
  return {32 * steps, 24 * steps};
}

bool is_software_rasteriser(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  std::string name = info.name ? info.name : "";
  if (name.rfind("opengl", 0) != 0) return false;
  // OpenGL may itself be drawn by the processor (Mesa's llvmpipe and friends).
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* gl_renderer = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
  std::string gl_name = gl_renderer ? reinterpret_cast<const char*>(gl_renderer) : "";
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"})
    if (gl_name.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace

SdlWindow::~SdlWindow() {
  if (prescaled_texture_) SDL_DestroyTexture(prescaled_texture_);
  if (picture_texture_) SDL_DestroyTexture(picture_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlWindow::open(const std::string& title, int scale, bool fullscreen, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_Point size = scale > 0
                       ? SDL_Point{SCALE_ONE_WIDTH * scale, SCALE_ONE_WIDTH * scale * ASPECT_HEIGHT / ASPECT_WIDTH}
                       : fitting_window_size(0);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ && is_software_rasteriser(renderer_)) {
    // A processor-drawn OpenGL costs more than SDL's own software path for a plain copy.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    // Straight to the window system, not through OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    software_ = true;
  }
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) refresh_hz_ = mode.refresh_rate;
  wake_event_ = SDL_RegisterEvents(1);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void SdlWindow::offer_picture(std::shared_ptr<const machine::Frame> picture) {
  {
    std::lock_guard lock(mutex_);
    if (picture_offered_) ++skipped_;
    offered_ = std::move(picture);
    picture_offered_ = true;
  }
  wake();
}

std::vector<uint8_t> SdlWindow::take_key_bytes() {
  std::lock_guard lock(mutex_);
  return std::exchange(key_bytes_, {});
}

void SdlWindow::wake() {
  if (wake_pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = wake_event_;
  SDL_PushEvent(&event);
}

void SdlWindow::run(const std::atomic<bool>& done) {
  using Clock = std::chrono::steady_clock;
  const auto present_period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refresh_hz_));
  Clock::time_point next_present = Clock::now();
  bool redraw = false;
  while (!done) {
    bool waiting_picture;
    {
      std::lock_guard lock(mutex_);
      waiting_picture = picture_offered_;
    }
    // Sleep until an event arrives, or until the next present is due when a picture waits.
    int timeout_ms = 250;
    if (waiting_picture || redraw) {
      auto until = std::chrono::duration_cast<std::chrono::milliseconds>(next_present - Clock::now()).count();
      timeout_ms = int(std::max<int64_t>(0, until));
    }
    SDL_Event event;
    if (timeout_ms == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms)) {
      do {
        if (event.type == wake_event_) wake_pending_ = false;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
          redraw = true;
        handle(event);
      } while (SDL_PollEvent(&event));
    }
    auto now = Clock::now();
    if (now < next_present) continue;
    {
      std::lock_guard lock(mutex_);
      waiting_picture = picture_offered_;
    }
    if (!waiting_picture && !redraw) continue;
    if (waiting_picture) take_new_picture();
    draw();
    redraw = false;
    // Presents keep to the display's pace; after a stall the next one is due a period from now,
    // never a burst to catch up.
    next_present = std::max(next_present + present_period, now);
  }
}

void SdlWindow::take_new_picture() {
  {
    std::lock_guard lock(mutex_);
    std::swap(shown_, offered_);
    picture_offered_ = false;
  }
  int width = 0, height = 0;
  if (picture_texture_) SDL_QueryTexture(picture_texture_, nullptr, nullptr, &width, &height);
  if (!picture_texture_ || width != shown_->width || height != shown_->height) {
    if (picture_texture_) SDL_DestroyTexture(picture_texture_);
    picture_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         shown_->width, shown_->height);
    SDL_SetTextureScaleMode(picture_texture_, SDL_ScaleModeNearest);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (!picture_texture_ || SDL_LockTexture(picture_texture_, nullptr, &pixels, &pitch) != 0) return;
  // The window's own pixel format, so that drawing is a plain scaled copy.
  for (int y = 0; y < shown_->height; ++y) {
    const uint8_t* in = &shown_->rgb[size_t(y) * shown_->width * 3];
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + ptrdiff_t(y) * pitch);
    for (int x = 0; x < shown_->width; ++x, in += 3) out[x] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
  SDL_UnlockTexture(picture_texture_);
  prescaled_stale_ = true;
}

SDL_Rect SdlWindow::picture_rect() const {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  int fit_width = std::min(width, height * ASPECT_WIDTH / ASPECT_HEIGHT);
  int fit_height = fit_width * ASPECT_HEIGHT / ASPECT_WIDTH;
  return {(width - fit_width) / 2, (height - fit_height) / 2, fit_width, fit_height};
}

void SdlWindow::draw() {
  SDL_RenderClear(renderer_);
  if (picture_texture_) {
    SDL_Rect target = picture_rect();
    if (software_) {
      // One nearest-neighbour copy straight into the window: cheap and sharp.
      SDL_RenderCopy(renderer_, picture_texture_, nullptr, &target);
    } else {
      // Enlarge by whole numbers with sharp pixels first, then let the smooth filter bridge only
      // the last fraction to the window: crisp, without uneven rows.
      int factor_x = std::max(1, target.w / shown_->width), factor_y = std::max(1, target.h / shown_->height);
      if (!prescaled_texture_ || factor_x != prescale_x_ || factor_y != prescale_y_) {
        if (prescaled_texture_) SDL_DestroyTexture(prescaled_texture_);
        prescaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET,
                                               shown_->width * factor_x, shown_->height * factor_y);
        SDL_SetTextureScaleMode(prescaled_texture_, SDL_ScaleModeLinear);
        prescale_x_ = factor_x, prescale_y_ = factor_y;
        prescaled_stale_ = true;
      }
      if (prescaled_stale_ && prescaled_texture_ && SDL_SetRenderTarget(renderer_, prescaled_texture_) == 0) {
        SDL_RenderCopy(renderer_, picture_texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        prescaled_stale_ = false;
      }
      SDL_RenderCopy(renderer_, prescaled_texture_ ? prescaled_texture_ : picture_texture_, nullptr, &target);
    }
  }
  SDL_RenderPresent(renderer_);
  ++presented_;
}

void SdlWindow::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    quit_requested_ = true;
    return;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  std::vector<uint8_t> bytes;
  switch (keys_.handle(event.key, bytes)) {
    case WindowKeys::Action::ToggleFullScreen: {
      bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      break;
    }
    case WindowKeys::Action::ToggleRecording: record_requested_ = true; break;
    case WindowKeys::Action::Screenshot: save_screenshot(); break;
    case WindowKeys::Action::None: break;
  }
  if (bytes.empty()) return;
  std::lock_guard lock(mutex_);
  key_bytes_.insert(key_bytes_.end(), bytes.begin(), bytes.end());
}

SdlWindow::Report SdlWindow::report() const {
  Report report;
  report.presented = presented_;
  report.skipped = skipped_;
  SDL_RendererInfo info{};
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) report.renderer = info.name;
  report.refresh_hz = refresh_hz_;
  return report;
}

void SdlWindow::save_screenshot() {
  char name[32];
  snprintf(name, sizeof name, "korvadin-%03d.png", screenshot_count_++);
  std::string error;
  if (write_png(name, *shown_, &error))
    fprintf(stderr, "korvadin: screenshot %s\n", name);
  else
    fprintf(stderr, "korvadin: cannot write %s: %s\n", name, error.c_str());
}

}  // namespace host
