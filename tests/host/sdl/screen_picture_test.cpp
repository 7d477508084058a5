// The screenshot's picture: the frame at 4:3 with sharp pixels, each pixel one of the frame's.
#include "host/sdl/screen_picture.h"

#include <gtest/gtest.h>

namespace {

// A frame whose every pixel differs from its neighbours: red counts columns, green rows.
machine::Frame numbered_frame(int width, int height) {
  machine::Frame frame;
  frame.width = width;
  frame.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.rgb.insert(frame.rgb.end(), {uint8_t(x), uint8_t(y), uint8_t(x >> 8)});
  return frame;
}

int column_of(const machine::Frame& picture, int x, int y) {
  const uint8_t* pixel = &picture.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
  return pixel[0] | pixel[2] << 8;
}

int row_of(const machine::Frame& picture, int x, int y) {
  return picture.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3 + 1];
}

TEST(ScreenPicture, GraphicsAndTextFramesTakeTheMonitorsShapeWithWholePixels) {
  struct Case {
    int width, height, column_width;  // column_width 0: columns of uneven width
  };
  for (Case frame_size : {Case{320, 400, 5}, Case{720, 400, 0}, Case{320, 200, 5}}) {
    machine::Frame frame = numbered_frame(frame_size.width, frame_size.height);
    machine::Frame picture = host::picture_at_four_by_three(frame);
    SCOPED_TRACE(frame_size.width);
    ASSERT_EQ(picture.width * 3, picture.height * 4);
    ASSERT_GE(picture.height, 1080);
    ASSERT_EQ(picture.height % frame.height, 0);
    ASSERT_EQ(picture.rgb.size(), size_t(picture.width) * size_t(picture.height) * 3);
    const int rows_each = picture.height / frame.height;
    // Every row of the frame repeated whole, every column of the frame present, in order.
    for (int y = 0; y < picture.height; ++y) EXPECT_EQ(row_of(picture, 0, y), (y / rows_each) & 0xFF) << y;
    int last = -1;
    for (int x = 0; x < picture.width; ++x) {
      int column = column_of(picture, x, 0);
      EXPECT_TRUE(column == last || column == last + 1) << x;
      if (frame_size.column_width) {
        EXPECT_EQ(column, x / frame_size.column_width) << x;
      }
      last = column;
    }
    EXPECT_EQ(last, frame.width - 1);
  }
}

TEST(ScreenPicture, AnEmptyFrameGivesAnEmptyPicture) {
  EXPECT_EQ(host::picture_at_four_by_three(machine::Frame{}).width, 0);
}

}  // namespace
