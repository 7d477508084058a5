// Encoding speed of video files: pictures per second at the default 1440x1080 for H.264 (MP4)
// and lossless FFV1 (MKV), with a new picture at every frame (the animation, the clip) and with
// the same picture repeated (the title pictures). The show needs 70 pictures a second to be
// recorded in real time; the sound (a frame's worth, 630 samples) goes in with each picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/media/video_encoder.h"

namespace {

machine::Frame moving_picture(int number) {
  machine::Frame frame;
  frame.width = 320;
  frame.height = 400;
  frame.rgb.resize(size_t(frame.width) * frame.height * 3);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      for (int c = 0; c < 3; ++c)
        frame.rgb[(size_t(y) * frame.width + x) * 3 + c] = uint8_t((x * (c + 1) + y / 2 + number * 3) ^ (y >> 3));
  return frame;
}

void BM_EncodePictures(benchmark::State& state) {
  const bool lossless = state.range(0) != 0;
  const bool every_picture_new = state.range(1) != 0;
  std::string path = "/tmp/korvadin-bench-" + std::to_string(getpid()) + (lossless ? ".mkv" : ".mp4");
  host::VideoFormat format;
  format.ticks_per_second = 125875;
  format.ticks_per_frame = 1796;
  host::VideoEncoder encoder;
  std::string error;
  if (!encoder.open(path, format, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<machine::Frame> pictures;
  for (int i = 0; i < 8; ++i) pictures.push_back(moving_picture(i));
  std::vector<int16_t> sound(630 * 2, 0);
  int64_t frame = 0;
  for (auto _ : state) {
    if (every_picture_new || frame == 0)
      encoder.picture(pictures[size_t(frame) % pictures.size()], frame * format.ticks_per_frame);
    else
      encoder.repeat(frame * format.ticks_per_frame);
    encoder.sound(sound.data(), 630);
    ++frame;
  }
  encoder.finish(error);
  std::remove(path.c_str());
  state.counters["pictures_per_second"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
  state.SetLabel(std::string(lossless ? "FFV1" : "H.264") +
                 (every_picture_new ? ", a new picture each frame" : ", one picture repeated"));
}
// A fixed count of pictures: the first ones (key frames, the encoders filling their pipelines)
// cost more than the rest, and one second of them shows both.
BENCHMARK(BM_EncodePictures)->ArgsProduct({{0, 1}, {1, 0}})->Iterations(70)->Unit(benchmark::kMillisecond);

}  // namespace
