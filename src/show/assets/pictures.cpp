#include "show/assets/pictures.h"

// The build draws each picture into a file of its palette (768 bytes) followed by its pixels
// (64,000 bytes) and links the file in.
#define KORVADIN_EMBEDDED_PICTURE(name)                                                             \
  extern "C" const uint8_t korvadin_picture_##name[];                                               \
  const show::Picture& show::name##_picture() {                                                     \
    static const Picture picture{korvadin_picture_##name + PALETTE_BYTES, korvadin_picture_##name}; \
    return picture;                                                                                 \
  }

KORVADIN_EMBEDDED_PICTURE(logo)
KORVADIN_EMBEDDED_PICTURE(presents)
KORVADIN_EMBEDDED_PICTURE(title)
KORVADIN_EMBEDDED_PICTURE(background)
