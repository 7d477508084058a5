#include "host/sdl/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/media/png_writer.h"
#include "host/sdl/quiet_stderr.h"
#include "host/sdl/screen_picture.h"
#include "host/sdl/window_manager.h"
#include "host/session/first_free_name.h"

namespace host {

namespace {

constexpr int ASPECT_WIDTH = 4;  // the shape of a VGA monitor
constexpr int ASPECT_HEIGHT = 3;
constexpr int SCALE_ONE_WIDTH = 640;  // --scale N: N times 640x480
// Room left on the desktop for the window's frame and title bar.
constexpr double DECORATION_SHARE = 0.06;
// The window appears this long after the machine starts: a program that ends on an error at
// once (a missing file) then says so on the terminal without a window flashing up and away.
constexpr auto APPEAR_AFTER = std::chrono::milliseconds(300);
// The pointer hides when it has not moved for this long (and always in full screen).
constexpr auto POINTER_RESTS = std::chrono::seconds(2);

// A display that nobody sees: SDL falls back to these when there is no display at all.
bool is_offscreen_driver(const char* driver) {
  std::string name = driver ? driver : "";
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

bool user_asked_for(const char* driver) {
  const char* asked = getenv("SDL_VIDEODRIVER");
  return asked && driver && SDL_strcasecmp(asked, driver) == 0;
}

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
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const std::string no_display = "no display: set DISPLAY, or use --headless";
  bool started;
  {
    QuietStderr quiet;  // the drivers SDL tries first complain of what is missing
    started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }
  if (!started) {
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    bool none = (!display || !*display) && (!wayland || !*wayland);
    error =
        none ? no_display : "cannot open the window: " + std::string(SDL_GetError()) + " (--headless runs without one)";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (is_offscreen_driver(driver) && !user_asked_for(driver)) {
    error = no_display;
    return false;
  }
  SDL_Point size = scale > 0
                       ? SDL_Point{SCALE_ONE_WIDTH * scale, SCALE_ONE_WIDTH * scale * ASPECT_HEIGHT / ASPECT_WIDTH}
                       : fitting_window_size(0);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
  if (!window_) {
    error = "cannot open the window: " + std::string(SDL_GetError()) + " (--headless runs without one)";
    return false;
  }
  if (fullscreen) toggle_full_screen();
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
    error = "cannot open the window: " + std::string(SDL_GetError()) + " (--headless runs without one)";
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
  const Clock::time_point appear_at = Clock::now() + APPEAR_AFTER;
  Clock::time_point next_present = Clock::now();
  last_motion_ = Clock::now();
  bool redraw = false;
  while (!done) {
    bool waiting_picture;
    {
      std::lock_guard lock(mutex_);
      waiting_picture = picture_offered_;
    }
    // Sleep until an event arrives, or until the next present is due when a picture waits.
    // A quarter of a second at most, for the pointer and the window's first appearance.
    int timeout_ms = 250;
    auto milliseconds_until = [](Clock::time_point when) {
      auto until = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
      return int(std::clamp<int64_t>(until, 0, 250));
    };
    if (!shown_on_screen_)
      timeout_ms = milliseconds_until(appear_at);
    else if (waiting_picture || redraw)
      timeout_ms = milliseconds_until(next_present);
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
    if (pointer_shown_ && now - last_motion_ >= POINTER_RESTS) show_pointer(false);
    if (!shown_on_screen_) {
      if (now < appear_at) continue;
      SDL_ShowWindow(window_);
      shown_on_screen_ = true;
      redraw = true;
    }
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
  if (event.type == SDL_MOUSEMOTION) {
    last_motion_ = std::chrono::steady_clock::now();
    if (!full_screen()) show_pointer(true);
    return;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  std::vector<uint8_t> bytes;
  switch (keys_.handle(event.key, bytes)) {
    case WindowKeys::Action::ToggleFullScreen: toggle_full_screen(); break;
    case WindowKeys::Action::Quit: quit_requested_ = true; break;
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
  report.appeared = shown_on_screen_;
  return report;
}

void SdlWindow::save_screenshot() {
  std::string error;
  std::string name = create_first_free("korvadin", "png", error);
  if (!name.empty() && !write_png(name, picture_at_four_by_three(*shown_), &error)) {
    std::remove(name.c_str());  // the name taken for it, still empty
    error = name + ": " + error;
    name.clear();
  }
  if (name.empty())
    fprintf(stderr, "korvadin: cannot write a screenshot: %s\n", error.c_str());
  else
    fprintf(stderr, "korvadin: screenshot %s\n", name.c_str());
}

bool SdlWindow::full_screen() const {
  return own_full_screen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlWindow::toggle_full_screen() {
  const bool to_full = !full_screen();
  if (!has_window_manager(window_)) {
    // Nobody acts on a request for full screen, so the window covers the display itself.
    if (to_full) {
      SDL_GetWindowPosition(window_, &windowed_bounds_.x, &windowed_bounds_.y);
      SDL_GetWindowSize(window_, &windowed_bounds_.w, &windowed_bounds_.h);
      SDL_Rect display{0, 0, 0, 0};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_bounds_.w, windowed_bounds_.h);
      SDL_SetWindowPosition(window_, windowed_bounds_.x, windowed_bounds_.y);
    }
    own_full_screen_ = to_full;
  } else {
    SDL_SetWindowFullscreen(window_, to_full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  show_pointer(!to_full);
}

void SdlWindow::show_pointer(bool shown) {
  if (shown == pointer_shown_) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  pointer_shown_ = shown;
}

}  // namespace host
