// The four pictures the program embeds: their format, the pixel values each may use, and that the
// files the build wrote hold the same bytes.
#include "show/assets/pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the embedded pictures through their palette and pixel arrays, then compares them with the
// .pic files in the build directory. A pixel is an index into a palette of three-byte entries, so
// its colour starts at index * 3. values_used reduces a picture to its distinct indices, and
// read_file loads a built file for the byte comparison at the end.
constexpr int FILE_BYTES = show::PALETTE_BYTES + show::PICTURE_BYTES;
// A VGA DAC takes six bits per colour channel, so 63 is full brightness.
constexpr int DAC_MAX = 63;
// The order must match the embedded array in the last test, which pairs names and pictures by
// index.
const char* const NAMES[] = {"logo", "presents", "title", "background"};

std::set<uint8_t> values_used(const show::Picture& picture) {
  return std::set<uint8_t>(picture.pixels, picture.pixels + show::PICTURE_BYTES);
}

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<char> read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(TitlePictures, EachUsesExactlyItsNumberOfPixelValues) {
  std::set<uint8_t> logo_values;
  // The logo must use each of the values 0 to 15 and no other; for the next two pictures only the
  // number of distinct values is fixed.
  for (int v = 0; v < 16; ++v) logo_values.insert(static_cast<uint8_t>(v));
  EXPECT_EQ(values_used(show::logo_picture()), logo_values);
  EXPECT_EQ(values_used(show::presents_picture()).size(), 253U);
  EXPECT_EQ(values_used(show::title_picture()).size(), 123U);
}

TEST(TitlePictures, PresentsIsLightLetteringOnBlack) {
  const show::Picture& picture = show::presents_picture();
  // The top left pixel stands for the background, whose palette entry must be black.
  const uint8_t corner = picture.pixels[0];
  for (int c = 0; c < 3; ++c) EXPECT_EQ(picture.palette[corner * 3 + c], 0) << "channel " << c;
  int brightest = 0;
  for (int i = 0; i < show::PICTURE_BYTES; ++i) {
    const uint8_t* rgb = &picture.palette[picture.pixels[i] * 3];
    brightest = std::max(brightest, rgb[0] + rgb[1] + rgb[2]);
  }
  // Channel sums reach at most 3 * 63 = 189; the brightest pixel must exceed 168, an average of 56
  // per channel.
  EXPECT_GT(brightest, 3 * 56);
}

TEST(BackgroundPicture, UsesOnlyTheScenesSixColoursAndEndsInAZeroRow) {
  const show::Picture& picture = show::background_picture();
  // Comparing whole sets fails on a stray value and also when one of the six is not used.
  EXPECT_EQ(values_used(picture), (std::set<uint8_t>{0, 241, 242, 243, 244, 245}));
  for (int x = 0; x < show::SCREEN_WIDTH; ++x) {
    // The last row starts at (SCREEN_HEIGHT - 1) * SCREEN_WIDTH.
    ASSERT_EQ(picture.pixels[(show::SCREEN_HEIGHT - 1) * show::SCREEN_WIDTH + x], 0) << "column " << x;
  }
}

TEST(BackgroundPicture, PaletteShowsWhatTheSceneShows) {
  // Entry 0 takes the first colour of the scene's shade ramp; 241..245 are its stored colours.
  const struct {
    int entry;
    std::array<uint8_t, 3> rgb;
  } expected[] = {{0, {17, 5, 16}},    {241, {22, 9, 23}},  {242, {23, 12, 27}},
                  {243, {25, 16, 31}}, {244, {27, 21, 35}}, {245, {30, 26, 39}}};
  const uint8_t* palette = show::background_picture().palette;
  for (const auto& e : expected) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(palette[e.entry * 3 + c], e.rgb[c]) << "entry " << e.entry << " channel " << c;
  }
}

TEST(AllPictures, PalettesStayWithinTheDacRange) {
  for (const show::Picture* picture :
       {&show::logo_picture(), &show::presents_picture(), &show::title_picture(), &show::background_picture()}) {
    for (int i = 0; i < show::PALETTE_BYTES; ++i) ASSERT_LE(picture->palette[i], DAC_MAX) << "byte " << i;
  }
}

TEST(AllPictures, BuiltFilesHavePaletteThenPixelsAndMatchWhatIsEmbedded) {
  const fs::path dir = fs::path(KORVADIN_BINARY_DIR) / "generated" / "pictures";
  const show::Picture* embedded[] = {&show::logo_picture(), &show::presents_picture(), &show::title_picture(),
                                     &show::background_picture()};
  for (int i = 0; i < 4; ++i) {
    const std::vector<char> bytes = read_file(dir / (std::string(NAMES[i]) + ".pic"));
    // This has to stop the test on a wrong size, because the comparisons below read fixed lengths
    // and would run past a short file.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(FILE_BYTES)) << NAMES[i];
    EXPECT_EQ(0, std::memcmp(bytes.data(), embedded[i]->palette, show::PALETTE_BYTES)) << NAMES[i];
    EXPECT_EQ(0, std::memcmp(bytes.data() + show::PALETTE_BYTES, embedded[i]->pixels, show::PICTURE_BYTES)) << NAMES[i];
  }
}

}  // namespace
