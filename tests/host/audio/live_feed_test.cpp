// The live sound path: the queue between the virtual PC and the audio device, and the picture
// handover to the window, neither of which may lose sound or hold the machine up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "host/audio/audio_feed.h"
#include "host/audio/audio_fifo.h"
#include "host/audio/drift_corrector.h"
#include "host/audio/live_audio.h"
#include "host/sdl/window.h"
#include "machine/front_panel.h"

namespace {

constexpr size_t AIM_FRAMES = size_t(machine::FrontPanel::SOUND_RATE_HZ * host::LatencyAim::LOWEST_MS / 1000);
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

// When the queue is what paces the machine (a device far slower than the wall clock holds the
// machine back at the queue's limit), a device clock 0.5 % fast or slow is followed without a
// frame lost or doubled and with the queue held near its limit.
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

// The machine keeps to the wall clock and the device's clock is off by up to 3 % either way (a
// capture driver that sleeps in whole milliseconds is that far off): the corrector finds the
// device's rate, the queue settles back at its aim, and the device never runs dry.
TEST(LiveFeed, DriftCorrectorHoldsTheQueueAtItsAimWhateverTheDeviceClock) {
  for (double device_speed : {0.97, 0.995, 1.0, 1.005, 1.03}) {
    host::AudioFifo fifo;
    host::DriftCorrector corrector(AIM_FRAMES);
    Ramp ramp;
    std::vector<int16_t> corrected(2 * AIM_FRAMES);
    fifo.put(corrected.data(), AIM_FRAMES);  // the machine starts its aim ahead
    double owed = 0;
    size_t late_fill_low = SIZE_MAX, late_fill_high = 0;
    const int periods = 60 * 200;  // a minute in 5 ms steps
    for (int period = 0; period < periods; ++period) {
      std::vector<int16_t> chunk = ramp.chunk(CHUNK_FRAMES);
      corrector.observe(fifo.fill(), double(CHUNK_FRAMES) / 44100);
      corrected.clear();
      corrector.process(chunk.data(), CHUNK_FRAMES, corrected);
      fifo.put(corrected.data(), corrected.size() / 2);
      owed += CHUNK_FRAMES * device_speed;
      std::vector<int16_t> heard(size_t(owed) * 2);
      owed -= double(size_t(owed));
      fifo.take(heard.data(), heard.size() / 2);
      if (period > periods / 2) {
        late_fill_low = std::min(late_fill_low, fifo.fill());
        late_fill_high = std::max(late_fill_high, fifo.fill());
      }
    }
    EXPECT_EQ(fifo.stats().underruns, 0u) << device_speed;
    EXPECT_NEAR(corrector.ratio(), device_speed, 0.002) << device_speed;
    EXPECT_GT(late_fill_low, AIM_FRAMES * 8 / 10) << device_speed;
    EXPECT_LT(late_fill_high, AIM_FRAMES * 12 / 10) << device_speed;
  }
}

// A busy host puts the device's thread off for 60 ms now and then, after which it catches up:
// the queue's fill jumps, but the rate (the pitch heard) moves only slowly, never by more than
// half a percent within a quarter of a second, and the device still never runs dry.
TEST(LiveFeed, DriftCorrectorDoesNotWobbleWhenTheDeviceIsPutOff) {
  host::AudioFifo fifo;
  host::DriftCorrector corrector(AIM_FRAMES);
  Ramp ramp;
  std::vector<int16_t> corrected(2 * AIM_FRAMES);
  fifo.put(corrected.data(), AIM_FRAMES);
  const int periods_a_second = 200, stall_periods = 12;
  std::vector<double> ratios;
  for (int period = 0; period < 30 * periods_a_second; ++period) {
    std::vector<int16_t> chunk = ramp.chunk(CHUNK_FRAMES);
    corrector.observe(fifo.fill(), double(CHUNK_FRAMES) / 44100);
    corrected.clear();
    corrector.process(chunk.data(), CHUNK_FRAMES, corrected);
    fifo.put(corrected.data(), corrected.size() / 2);
    int in_second = period % periods_a_second;
    size_t owed = in_second < stall_periods    ? 0
                  : in_second == stall_periods ? CHUNK_FRAMES * (stall_periods + 1)
                                               : CHUNK_FRAMES;
    std::vector<int16_t> heard(owed * 2);
    fifo.take(heard.data(), owed);
    ratios.push_back(corrector.ratio());
  }
  EXPECT_EQ(fifo.stats().underruns, 0u);
  double widest = 0;
  for (size_t at = periods_a_second / 4; at < ratios.size(); ++at)
    widest = std::max(widest, std::fabs(ratios[at] - ratios[at - periods_a_second / 4]));
  EXPECT_LT(widest, 0.005);
}

TEST(LiveFeed, DriftCorrectorResamplesWithoutLosingTheSignal) {
  host::DriftCorrector corrector(AIM_FRAMES);
  for (int i = 0; i < 400; ++i) corrector.observe(AIM_FRAMES * 2, 0.005);  // a slow device
  double ratio = corrector.ratio();
  ASSERT_LT(ratio, 1.0);
  std::vector<int16_t> in, out;
  for (int i = 0; i < 44100; ++i) {
    auto level = int16_t(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    in.push_back(level);
    in.push_back(int16_t(-level));
  }
  corrector.process(in.data(), in.size() / 2, out);
  EXPECT_NEAR(double(out.size()) / double(in.size()), ratio, 0.0001);
  int16_t peak = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    EXPECT_EQ(out[i], -out[i + 1]);
    peak = std::max(peak, out[i]);
  }
  EXPECT_GT(peak, 9900);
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

// The live path on a clock of its own, with a device that takes a period every 10 ms. Now and
// then one side is put off for 50-150 ms at random and then catches up: the device's thread
// (which then asks for every period it missed at once) or the machine's (which then makes the
// sound it owes at once). After the stormy stretch comes a calm one.
struct StallRun {
  size_t silent_frames_early = 0;  // in the first 60 s, while the aim finds its level
  size_t silent_frames_late = 0;   // from then to the end of the stormy stretch
  size_t silent_frames_calm = 0;
  double aim_after_storm_ms = 0;
  host::AudioFifo::Stats stats;
  double aim_at_end_ms = 0;
};

StallRun run_with_stalls(bool device_stalls, double storm_seconds, double calm_seconds) {
  constexpr double STEP = 0.0005, DEVICE_PERIOD = 0.010;
  constexpr size_t DEVICE_FRAMES = 441, PIECE_FRAMES = 220;
  host::AudioFeed feed(true);
  std::mt19937 random(26);
  std::uniform_real_distribution<double> stall_length(0.050, 0.150), stall_gap(0.5, 3.0);
  const std::vector<int16_t> piece(2 * PIECE_FRAMES, 1000);  // never silent itself
  std::vector<int16_t> heard(2 * DEVICE_FRAMES);
  StallRun run;
  bool sounding = false;
  double next_due = 0, stalled_until = 0, next_stall = stall_gap(random);
  uint64_t periods_taken = 0;
  for (double now = 0; now < storm_seconds + calm_seconds; now += STEP) {
    if (now < storm_seconds && now >= next_stall) {
      stalled_until = now + stall_length(random);
      next_stall = stalled_until + stall_gap(random);
    }
    const bool machine_runs = device_stalls || now >= stalled_until;
    while (machine_runs && now >= next_due && feed.fifo().fill() <= feed.most_frames())
      next_due = feed.put(piece.data(), PIECE_FRAMES, now);
    const bool device_runs = !device_stalls || now >= stalled_until;
    for (; device_runs && double(periods_taken + 1) * DEVICE_PERIOD <= now; ++periods_taken) {
      feed.take(heard.data(), DEVICE_FRAMES);
      for (size_t i = 0; i < heard.size(); i += 2) {
        sounding = sounding || heard[i] != 0;
        if (!sounding || heard[i] != 0) continue;
        (now < 60 ? run.silent_frames_early : now < storm_seconds ? run.silent_frames_late : run.silent_frames_calm)++;
      }
    }
    if (run.aim_after_storm_ms == 0 && now >= storm_seconds) run.aim_after_storm_ms = feed.aim().aim_ms();
  }
  if (run.aim_after_storm_ms == 0) run.aim_after_storm_ms = feed.aim().aim_ms();
  run.stats = feed.fifo().stats();
  run.aim_at_end_ms = feed.aim().aim_ms();
  return run;
}

TEST(LiveFeed, DeviceCatchingUpAfterAStallFindsItsSoundQueued) {
  StallRun run = run_with_stalls(/*device_stalls=*/true, 180, 0);
  EXPECT_EQ(run.silent_frames_early + run.silent_frames_late, 0u);
  EXPECT_EQ(run.stats.underruns, 0u);
  EXPECT_EQ(run.aim_after_storm_ms, host::LatencyAim::LOWEST_MS);  // nothing to raise it for
}

TEST(LiveFeed, LatencyRisesAfterUnderrunsUntilNoneAndComesBackDownWhenCalm) {
  StallRun run = run_with_stalls(/*device_stalls=*/false, 180, 240);
  EXPECT_GT(run.silent_frames_early, 0u);  // the low aim cannot ride out a 150 ms delay
  EXPECT_GT(run.stats.holes, 0u);
  EXPECT_LE(run.stats.holes, run.stats.underruns);  // a hole may span takes that found nothing
  EXPECT_EQ(run.stats.missing_frames, run.silent_frames_early + run.silent_frames_late + run.silent_frames_calm);
  EXPECT_EQ(run.silent_frames_late, 0u);
  EXPECT_EQ(run.silent_frames_calm, 0u);
  EXPECT_GE(run.aim_after_storm_ms, 150.0);
  EXPECT_LE(run.aim_after_storm_ms, host::LatencyAim::CEILING_MS);
  EXPECT_EQ(run.aim_at_end_ms, host::LatencyAim::LOWEST_MS);
}

TEST(LiveFeed, HolesAreCountedOncePerRunOfSilence) {
  host::AudioFifo fifo;
  std::vector<int16_t> sound(2 * 100, 5), heard(2 * 200);
  fifo.put(sound.data(), 100);
  fifo.take(heard.data(), 200);  // 100 short: a hole begins
  fifo.take(heard.data(), 200);  // nothing at all: the same hole
  fifo.put(sound.data(), 100);
  fifo.take(heard.data(), 50);   // sound again
  fifo.take(heard.data(), 100);  // 50 short: a second hole
  host::AudioFifo::Stats stats = fifo.stats();
  EXPECT_EQ(stats.underruns, 3u);
  EXPECT_EQ(stats.holes, 2u);
  EXPECT_EQ(stats.missing_frames, 100u + 200u + 50u);
}

// A window whose presenting has stalled entirely (its loop never runs) takes no time from the
// machine: handing over a picture returns at once and the newest replaces the one not shown.
TEST(LiveFeed, StalledPresenterNeverHoldsUpTheMachine) {
  host::SdlWindow window;  // never opened, never run
  for (int i = 0; i < 1000; ++i) {
    auto picture = std::make_shared<machine::Frame>();
    picture->width = 320;
    picture->height = 400;
    picture->rgb.assign(size_t(320) * 400 * 3, uint8_t(i));
    window.offer_picture(std::move(picture));
  }
  EXPECT_EQ(window.report().presented, 0u);
  EXPECT_EQ(window.report().skipped, 999u);
  EXPECT_TRUE(window.take_key_bytes().empty());
  EXPECT_FALSE(window.quit_requested());
}

}  // namespace
