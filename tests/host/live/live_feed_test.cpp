// The live sound path: the queue between the virtual PC and the audio device, and the picture
// handover to the window, neither of which may lose sound or hold the machine up.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "host/audio_fifo.h"
#include "host/live_audio.h"
#include "host/sdl_window.h"
#include "machine/audio_mixer.h"

namespace {

constexpr size_t AIM_FRAMES = size_t(machine::AudioMixer::OUTPUT_RATE_HZ) * host::LiveAudio::QUEUE_AHEAD_MS / 1000;
constexpr size_t CHUNK_FRAMES = 220;  // what the machine makes in 5 ms

// A counting signal, so that a lost, repeated or reordered frame shows.
struct Ramp {
  int16_t next = 1;
  std::vector<int16_t> chunk(size_t frames) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; ++i, next = int16_t(next == 32767 ? 1 : next + 1)) {
      out.push_back(next);
      out.push_back(int16_t(-next));
    }
    return out;
  }
};

// Checks that the frames heard are the ramp in order, with silence only where the queue ran dry.
struct Listener {
  int16_t expected = 1;
  size_t silent_frames = 0, frames = 0, broken = 0;  // silence counted once the sound has begun
  void hear(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); i += 2) {
      if (samples[i] == 0 && samples[i + 1] == 0) {
        if (frames > 0) ++silent_frames;
        continue;
      }
      ++frames;
      if (samples[i] != expected || samples[i + 1] != -expected) ++broken;
      expected = int16_t(samples[i] == 32767 ? 1 : samples[i] + 1);
    }
  }
};

// The device's clock runs apart from the machine's: 0.5 % fast, then 0.5 % slow, in periods of
// about 512 frames. The machine, paced by the queue, follows without a frame lost or doubled
// and with the queue held near its aim.
TEST(LiveFeed, DriftingDeviceClockIsFollowedWithoutLosingFrames) {
  for (double drift : {1.005, 0.995}) {
    host::AudioFifo fifo;
    Ramp ramp;
    Listener listener;
    double owed = 0;
    size_t most_queued = 0;
    for (int period = 0; period < 20000; ++period) {
      // The machine's side, as LiveAudio::play does it: make sound while the queue is at or
      // below its aim.
      while (fifo.fill() <= AIM_FRAMES) {
        std::vector<int16_t> chunk = ramp.chunk(CHUNK_FRAMES);
        fifo.put(chunk.data(), CHUNK_FRAMES);
      }
      most_queued = std::max(most_queued, fifo.fill());
      owed += 512 * drift;
      std::vector<int16_t> heard(size_t(owed) * 2);
      owed -= double(size_t(owed));
      fifo.take(heard.data(), heard.size() / 2);
      listener.hear(heard);
    }
    host::AudioFifo::Stats stats = fifo.stats();
    EXPECT_EQ(stats.underruns, 0u) << drift;
    EXPECT_EQ(listener.silent_frames, 0u) << drift;
    EXPECT_EQ(listener.broken, 0u) << drift;
    EXPECT_EQ(stats.frames_taken + fifo.fill(), stats.frames_put) << drift;
    EXPECT_LE(most_queued, AIM_FRAMES + CHUNK_FRAMES) << drift;
  }
}

// On real threads, with the device taking at its own pace: whatever the timing, every frame
// arrives once and in order, and a dry queue is counted, never papered over.
TEST(LiveFeed, ThreadedProducerAndDeviceKeepEveryFrameInOrder) {
  host::AudioFifo fifo;
  constexpr size_t TOTAL_FRAMES = CHUNK_FRAMES * 1000;
  std::thread machine([&] {
    Ramp ramp;
    for (size_t made = 0; made < TOTAL_FRAMES; made += CHUNK_FRAMES) {
      std::vector<int16_t> chunk = ramp.chunk(CHUNK_FRAMES);
      fifo.put(chunk.data(), CHUNK_FRAMES);
      fifo.wait_until_at_most(AIM_FRAMES, std::chrono::milliseconds(100));
    }
  });
  Listener listener;
  while (listener.frames < TOTAL_FRAMES) {
    std::vector<int16_t> heard(2 * 512);
    fifo.take(heard.data(), 512);
    listener.hear(heard);
    std::this_thread::yield();
  }
  machine.join();
  EXPECT_EQ(listener.broken, 0u);
  // Every silent stretch is an underrun: the device found less than it asked for.
  host::AudioFifo::Stats stats = fifo.stats();
  EXPECT_EQ(stats.frames_taken, TOTAL_FRAMES);
  if (listener.silent_frames > 0) {
    EXPECT_GT(stats.underruns, 0u);
  }
}

TEST(LiveFeed, DryQueueCountsUnderrunsOnlyWhileTheMusicFlows) {
  host::AudioFifo fifo;
  std::vector<int16_t> heard(2 * 512, 7);
  fifo.take(heard.data(), 512);  // before the first sound: the device just waits
  EXPECT_EQ(fifo.stats().underruns, 0u);
  EXPECT_EQ(heard[0], 0);
  Ramp ramp;
  std::vector<int16_t> chunk = ramp.chunk(100);
  fifo.put(chunk.data(), 100);
  fifo.take(heard.data(), 512);  // 100 frames, then silence: a stall of the machine
  EXPECT_EQ(fifo.stats().underruns, 1u);
  EXPECT_EQ(heard[2 * 99], 100);
  EXPECT_EQ(heard[2 * 100], 0);
  fifo.stop_counting();  // the show has ended: the device running on is no underrun
  fifo.take(heard.data(), 512);
  EXPECT_EQ(fifo.stats().underruns, 1u);
}

// A window whose presenting has stalled entirely (its loop never runs) takes no time from the
// machine: handing over a picture returns at once and the newest replaces the one not shown.
TEST(LiveFeed, StalledPresenterNeverHoldsUpTheMachine) {
  host::SdlWindow window;  // never opened, never run
  for (int i = 0; i < 1000; ++i) {
    machine::Frame picture;
    picture.width = 320;
    picture.height = 400;
    picture.rgb.assign(size_t(320) * 400 * 3, uint8_t(i));
    window.offer_picture(std::move(picture));
  }
  EXPECT_EQ(window.report().presented, 0u);
  EXPECT_EQ(window.report().skipped, 999u);
  EXPECT_TRUE(window.take_key_bytes().empty());
  EXPECT_FALSE(window.quit_requested());
}

}  // namespace
