// The show recorded as a video file, checked from the outside with FFmpeg's own tools: the
// streams and their rates, the same bytes on every run, lossless frames that equal the shots,
// sound that equals the WAV, pictures and sound on one time line, and the errors a user meets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/show_directory.h"

using testing_support::prepare_show_directory;
using testing_support::read_whole_file;
using testing_support::run_command;
using testing_support::ScratchDirectory;

namespace {

const std::string& SHOW = testing_support::SHOW_PROGRAM;

// One retrace to the next: 800 dots times 449 lines at 25.175 MHz.
constexpr double FRAME_SECONDS = 800.0 * 449 / 25'175'000;
// The tests that compare pictures record at a small size: the scaler keeps every pixel a block
// of whole pixels at any size, and the encode takes a fraction of the default 1440x1080's time.
constexpr int VIDEO_WIDTH = 640, VIDEO_HEIGHT = 480;
const std::string SMALL_VIDEO = " --video-size 640x480";

bool have_ffmpeg() { return run_command("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0; }

// The headless show with `arguments`; returns the exit status, stderr in `errors`.
int run_show(const ScratchDirectory& dir, const std::string& arguments, std::string* errors = nullptr) {
  std::string log = dir.file("stderr.txt");
  int status = run_command(SHOW + " --headless --dir " + dir.path() + " " + arguments + " 2>" + log);
  if (errors) {
    std::ifstream in(log);
    *errors = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return status;
}

// ffprobe's fields, one map per stream ("stream.0.codec_type") and for the format ("format.duration").
std::map<std::string, std::string> probe(const std::string& path) {
  std::string text;
  run_command(
      "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,"
      "display_aspect_ratio,sample_rate,channels:format=duration,nb_streams -of flat=s=. " +
          path,
      &text);
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    fields[line.substr(0, equals)] = value;
  }
  return fields;
}

// Raw RGB of the one picture a player shows at `seconds`: the last frame that starts by then.
std::vector<uint8_t> decode_picture(const std::string& video, double seconds) {
  char filter[160];
  snprintf(filter, sizeof filter, "select='gt(t\\,%.6f)*lte(t\\,%.6f)'", seconds - FRAME_SECONDS, seconds);
  std::string rgb;
  run_command("ffmpeg -v error -i " + video + " -vf \"" + filter +
                  "\" -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe: 2>/dev/null",
              &rgb);
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

std::vector<uint8_t> decode_png(const std::string& png, int& width) {
  std::string size, rgb;
  run_command("ffprobe -v error -show_entries stream=width -of csv=p=0 " + png, &size);
  width = std::atoi(size.c_str());
  run_command("ffmpeg -v error -i " + png + " -f rawvideo -pix_fmt rgb24 pipe:", &rgb);
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

// The sound of a file as 16-bit stereo samples at 44.1 kHz.
std::vector<int16_t> decode_sound(const std::string& file) {
  std::string raw;
  run_command("ffmpeg -v error -i " + file + " -map 0:a -f s16le -ac 2 -ar 44100 pipe:", &raw);
  std::vector<int16_t> samples(raw.size() / 2);
  memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// Each pixel of a `width` x 400 picture read back from the centre of its block in the video.
std::vector<uint8_t> sample_back(const std::vector<uint8_t>& video_rgb, int width, int height = 400) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    int vy = int((y + 0.5) * VIDEO_HEIGHT / height);
    for (int x = 0; x < width; ++x) {
      int vx = int((x + 0.5) * VIDEO_WIDTH / width);
      const uint8_t* pixel = &video_rgb[(size_t(vy) * VIDEO_WIDTH + size_t(vx)) * 3];
      out.insert(out.end(), pixel, pixel + 3);
    }
  }
  return out;
}

// The first time the left channel's level over 5 ms rises above `level` after `from_seconds`.
double onset_seconds(const std::vector<int16_t>& samples, double from_seconds, double level) {
  constexpr size_t WINDOW = 220;
  for (size_t frame = size_t(from_seconds * 44100); (frame + WINDOW) * 2 <= samples.size(); ++frame) {
    double sum = 0;
    for (size_t i = frame; i < frame + WINDOW; ++i) sum += double(samples[i * 2]) * samples[i * 2];
    if (std::sqrt(sum / WINDOW) > level) return double(frame) / 44100;
  }
  return -1;
}

TEST(VideoCapture, Mp4HasOneH264AndOneAacStreamAtTheVgaRateAndIsTheSameEveryRun) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  ASSERT_EQ(run_show(dir, "--until 3 --video " + dir.file("a.mp4")), 0);
  ASSERT_EQ(run_show(dir, "--until 3 --video " + dir.file("b.mp4")), 0);
  std::vector<uint8_t> first = read_whole_file(dir.file("a.mp4"));
  EXPECT_GT(first.size(), 10'000u);
  EXPECT_EQ(first, read_whole_file(dir.file("b.mp4")));

  auto fields = probe(dir.file("a.mp4"));
  EXPECT_EQ(fields["format.nb_streams"], "2");
  EXPECT_EQ(fields["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(fields["streams.stream.0.pix_fmt"], "yuv420p");
  EXPECT_EQ(fields["streams.stream.0.width"], "1440");
  EXPECT_EQ(fields["streams.stream.0.height"], "1080");
  EXPECT_EQ(fields["streams.stream.0.display_aspect_ratio"], "4:3");
  EXPECT_EQ(fields["streams.stream.0.r_frame_rate"], "125875/1796");  // 70.086 Hz
  EXPECT_EQ(fields["streams.stream.1.codec_name"], "aac");
  EXPECT_EQ(fields["streams.stream.1.sample_rate"], "44100");
  EXPECT_EQ(fields["streams.stream.1.channels"], "2");
  EXPECT_NEAR(std::atof(fields["format.duration"].c_str()), 3.0, FRAME_SECONDS);
}

TEST(VideoCapture, LosslessFramesEqualTheShotsAndItsSoundEqualsTheWav) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  // Two pictures, the second from the retrace at 3.594 s: shots a few milliseconds either side
  // of it tell a frame early or late.
  const std::vector<double> times = {0.7, 3.59, 3.6, 3.75};
  std::string shots;
  for (double t : times) shots += " --shot " + std::to_string(t) + ":" + dir.file(std::to_string(t) + ".png");
  ASSERT_EQ(run_show(dir, "--until 3.8" + SMALL_VIDEO + " --video " + dir.file("v.mkv") + " --wav " +
                              dir.file("s.wav") + shots),
            0);

  auto fields = probe(dir.file("v.mkv"));
  EXPECT_EQ(fields["streams.stream.0.codec_name"], "ffv1");
  EXPECT_EQ(fields["streams.stream.1.codec_name"], "flac");
  std::map<double, std::vector<uint8_t>> shots_by_time;
  for (double t : times) {
    int width = 0;
    std::vector<uint8_t> shot = decode_png(dir.file(std::to_string(t) + ".png"), width);
    ASSERT_EQ(width, 320) << "a graphics mode at " << t;
    std::vector<uint8_t> frame = decode_picture(dir.file("v.mkv"), t);
    ASSERT_EQ(frame.size(), size_t(VIDEO_WIDTH) * VIDEO_HEIGHT * 3) << t;
    EXPECT_TRUE(sample_back(frame, width) == shot) << "the frame at " << t << " s differs from the shot";
    shots_by_time[t] = shot;
  }
  EXPECT_NE(shots_by_time[3.59], shots_by_time[3.6]);

  // FLAC keeps every sample: the file's sound is the WAV's, from the same first sample on.
  std::vector<int16_t> wav = decode_sound(dir.file("s.wav"));
  std::vector<int16_t> video_sound = decode_sound(dir.file("v.mkv"));
  EXPECT_EQ(wav.size(), size_t(3.8 * 44100) * 2);
  EXPECT_TRUE(video_sound == wav);
}

// In the lossy file, the picture change at about 3.6 s and the music's first note fall where
// the shots and the WAV put them, each within half a frame, so together within one.
TEST(VideoCapture, Mp4KeepsPicturesAndSoundOnTheShowsTimeLine) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  // Shots one frame apart around the picture change.
  std::vector<double> times;
  for (int i = -4; i <= 4; ++i) times.push_back(3.59 + i * FRAME_SECONDS);
  std::string shots;
  for (size_t i = 0; i < times.size(); ++i)
    shots += " --shot " + std::to_string(times[i]) + ":" + dir.file(std::to_string(i) + ".png");
  ASSERT_EQ(run_show(dir, "--until 3.8" + SMALL_VIDEO + " --video " + dir.file("v.mp4") + " --wav " +
                              dir.file("s.wav") + shots),
            0);

  // Where the change falls in the show: between the last shot like the first and the next.
  int width = 0;
  std::vector<uint8_t> before = decode_png(dir.file("0.png"), width);
  size_t change = 1;
  while (change < times.size() && decode_png(dir.file(std::to_string(change) + ".png"), width) == before) ++change;
  ASSERT_LT(change, times.size()) << "no picture change among the shots";
  std::vector<uint8_t> after = decode_png(dir.file(std::to_string(change) + ".png"), width);

  // In the video: the first of those times at which the picture is nearer the new one.
  auto distance = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum;
  };
  size_t video_change = 0;
  while (video_change < times.size()) {
    std::vector<uint8_t> picture = sample_back(decode_picture(dir.file("v.mp4"), times[video_change]), width);
    if (distance(picture, after) < distance(picture, before)) break;
    ++video_change;
  }
  EXPECT_EQ(video_change, change) << "the picture changes at another frame in the video";

  std::vector<int16_t> wav = decode_sound(dir.file("s.wav"));
  std::vector<int16_t> video_sound = decode_sound(dir.file("v.mp4"));
  double note = onset_seconds(wav, 0, 1000);
  ASSERT_GT(note, 0.1) << "the music should start after a moment of silence";
  EXPECT_NEAR(onset_seconds(video_sound, 0, 1000), note, FRAME_SECONDS / 2);
}

TEST(VideoCapture, BadOptionsAndUnwritableFilesAreClearErrors) {
  ScratchDirectory dir;
  prepare_show_directory(dir);
  std::string errors;
  // Refused before anything runs: exit status 2 and no file.
  for (const std::string& bad :
       std::vector<std::string>{"--video " + dir.file("v.avi"), "--video", "--video-size 640",
                                "--video-size 641x480 --video " + dir.file("v.mp4"), "--video-size 8000x4000"}) {
    EXPECT_EQ(run_show(dir, "--until 1 " + bad, &errors), 2) << bad;
    EXPECT_NE(errors.find("--video"), std::string::npos) << errors;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("v.mp4")));

  EXPECT_EQ(run_show(dir, "--until 1 --video " + dir.file("no/such/dir/v.mp4"), &errors), 1);
  EXPECT_NE(errors.find("no/such/dir/v.mp4: No such file or directory"), std::string::npos) << errors;

  // A full disk.
  std::filesystem::create_symlink("/dev/full", dir.file("full.mkv"));
  EXPECT_EQ(run_show(dir, "--until 1 --video " + dir.file("full.mkv"), &errors), 1);
  EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
}

// A disk that fills up during the run: the show stops with an error, and the part written
// plays.
TEST(VideoCapture, FileThatCannotGrowStopsTheRunAndWhatWasWrittenPlays) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  std::string log = dir.file("stderr.txt");
  // At most 2 MB per file, the signal for going past it ignored: writes fail as on a full disk.
  int status = run_command("bash -c \"trap '' XFSZ; ulimit -f 2048; exec " + SHOW + " --headless --dir " + dir.path() +
                           " --until 30 --video " + dir.file("v.mkv") + "\" 2>" + log);
  std::ifstream in(log);
  std::string errors(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("File too large"), std::string::npos) << errors;
  std::string frames;
  run_command("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 " +
                  dir.file("v.mkv") + " 2>/dev/null",
              &frames);
  EXPECT_GT(std::atoi(frames.c_str()), 10) << "the frames written before the failure should play";
}

// Ctrl-C or a kill during a long capture: the run stops as if its time were up, and the file is
// finished and plays.
TEST(VideoCapture, RunEndedBySignalFinishesTheFile) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  std::string pid_file = dir.file("pid"), status_file = dir.file("status");
  run_command("sh -c '" + SHOW + " --headless --dir " + dir.path() + " --until 120 --video " + dir.file("v.mp4") +
              " 2>" + dir.file("stderr.txt") + " & echo $! >" + pid_file + "; wait $!; echo $? >" + status_file +
              "' >/dev/null 2>&1 &");
  // The video grows under a temporary name beside its own until the run ends.
  auto bytes_recorded = [&] {
    uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string().rfind(".v.mp4.", 0) == 0) bytes = entry.file_size();
    return bytes;
  };
  for (int waited = 0; waited < 120 && bytes_recorded() < 200'000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(std::filesystem::exists(dir.file("v.mp4"))) << "the video took its name before it was complete";
  run_command("kill -TERM $(cat " + pid_file + ")");
  for (int waited = 0; waited < 120 && !std::filesystem::exists(status_file); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::ifstream status(status_file);
  int exit_status = 0;
  status >> exit_status;
  EXPECT_EQ(exit_status, 128 + SIGTERM);
  auto fields = probe(dir.file("v.mp4"));
  EXPECT_EQ(fields["format.nb_streams"], "2");
  EXPECT_GT(std::atof(fields["format.duration"].c_str()), 0.1);
}

// The record key in the real window on a virtual X server: pressed twice, it leaves one file.
TEST(VideoCapture, RecordKeyInTheWindowWritesAVideoWithSound) {
  if (!have_ffmpeg() || run_command("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "Xvfb, xdotool or ffmpeg is not installed";
  ScratchDirectory dir;
  prepare_show_directory(dir);
  std::string x = "DISPLAY=:" + std::to_string(150 + int(getpid() % 100));
  std::string server_pid, show_pid;
  ASSERT_EQ(run_command("Xvfb :" + x.substr(9) + " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $!",
                        &server_pid),
            0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  run_command("cd " + dir.path() + " && " + x + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir.file("audio.raw") +
                  " " + SHOW + " --dir " + dir.path() + " --scale 1 --until 8 >/dev/null 2>" + dir.file("stderr.txt") +
                  " & echo $!",
              &show_pid);
  bool window =
      run_command("timeout 30 env " + x + " xdotool search --sync --onlyvisible --name korvadin windowfocus") == 0;
  run_command(x + " xdotool key ctrl+F5");
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  run_command(x + " xdotool key ctrl+F5");
  for (int waited = 0; waited < 60 && run_command("kill -0 " + show_pid + " 2>/dev/null") == 0; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run_command("kill " + show_pid + " " + server_pid + " 2>/dev/null");
  ASSERT_TRUE(window) << "no window appeared";

  std::ifstream in(dir.file("stderr.txt"));
  std::string errors(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(errors.find("recording korvadin-000.mp4"), std::string::npos) << errors;
  EXPECT_NE(errors.find("recording stopped, korvadin-000.mp4"), std::string::npos) << errors;
  auto fields = probe(dir.file("korvadin-000.mp4"));
  EXPECT_EQ(fields["format.nb_streams"], "2");
  EXPECT_EQ(fields["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(fields["streams.stream.1.codec_name"], "aac");
  double seconds = std::atof(fields["format.duration"].c_str());
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 8.0);
  double sound = onset_seconds(decode_sound(dir.file("korvadin-000.mp4")), 0, 300);
  EXPECT_GE(sound, 0.0) << "the file is silent";
  EXPECT_LT(sound, seconds);
}

}  // namespace
