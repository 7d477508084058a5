// make_pictures [--png] OUTDIR: draws logo.pic, presents.pic, title.pic and background.pic into
// OUTDIR; with --png also a PNG of each, as the screen shows it.
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "designs.h"
#include "picture_file.h"

namespace {

// Differs from EXIT_FAILURE so that a build script can tell a bad command line from a picture that
// failed.
constexpr int EXIT_USAGE = 2;

int usage() {
  std::cerr << "usage: make_pictures [--png] OUTDIR\n";
  return EXIT_USAGE;
}

}  // namespace

// The option may stand before or after the directory. Another argument starting with a dash, or a
// second directory, ends in the usage text.
int main(int argc, char** argv) {
  bool with_png = false;
  std::string out_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0) {
      with_png = true;
    } else if (argv[i][0] == '-' || !out_dir.empty()) {
      return usage();
    } else {
      out_dir = argv[i];
    }
  }
  // Also catches a directory given as an empty string.
  if (out_dir.empty()) return usage();
  const std::vector<std::pair<const char*, std::function<pictures::IndexedPicture()>>> designs = {
      {"logo", pictures::draw_logo},
      {"presents", pictures::draw_presents},
      {"title", pictures::draw_title},
      {"background", pictures::draw_background},
  };
  try {
    // Each picture is written before the next is drawn, so a failure leaves the earlier files in
    // place and skips the later ones.
    for (const auto& [name, draw] : designs) {
      const pictures::IndexedPicture picture = draw();
      pictures::write_picture_file(out_dir + "/" + name + ".pic", picture);
      if (with_png) pictures::write_preview_png(out_dir + "/" + name + ".png", picture);
    }
  } catch (const std::exception& error) {
    std::cerr << "make_pictures: " << error.what() << "\n";
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
