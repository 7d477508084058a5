// The four pictures of the show, each painted and reduced to its palette.
#pragma once

#include "quantize.h"

namespace pictures {

constexpr int LOGO_COLOURS = 16;
constexpr int PRESENTS_COLOURS = 253;
constexpr int TITLE_COLOURS = 123;

// Supersampling factor of the painted canvases.
constexpr int OVERSAMPLE = 4;
constexpr int CANVAS_WIDTH = SCREEN_WIDTH * OVERSAMPLE;
constexpr int CANVAS_HEIGHT = SCREEN_HEIGHT * OVERSAMPLE;

IndexedPicture draw_logo();
IndexedPicture draw_presents();
IndexedPicture draw_title();
IndexedPicture draw_background();

}  // namespace pictures
