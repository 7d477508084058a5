// The one driver: a picture is scanned at most once per retrace and only when the screen changed,
// every picture output that asks gets that same picture, and every sound output the same sound.
#include "host/session/session.h"

#include <gtest/gtest.h>

#include <map>

#include "host/audio/sinc_resampler.h"
#include "machine/pc.h"

namespace {

using Retrace = machine::FrontPanel::Retrace;

// Wants every retrace, as a video recording does.
struct EveryRetrace : host::PictureOutput {
  bool wants_picture(const Retrace&) override { return true; }
  void picture(const Retrace& retrace, const host::Picture& picture) override {
    frames[retrace.number] = picture.frame.get();
  }
  std::map<int64_t, const machine::Frame*> frames;
};

// Wants a picture only when the screen changed since the last it took, as the window does.
struct ChangedOnly : host::PictureOutput {
  bool wants_picture(const Retrace& retrace) override { return retrace.version != version; }
  void picture(const Retrace& retrace, const host::Picture& picture) override {
    version = picture.version;
    frames[retrace.number] = picture.frame.get();
  }
  uint64_t version = ~uint64_t(0);
  std::map<int64_t, const machine::Frame*> frames;
};

struct Recorded : host::SoundOutput {
  void sound(const std::vector<int16_t>& frames) override { heard.insert(heard.end(), frames.begin(), frames.end()); }
  std::vector<int16_t> heard;
};

machine::MachineConfig quiet_machine() {
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  return config;
}

// A program that writes a character to the text screen every third retrace and otherwise waits,
// while the PC speaker plays a tone.
void changing_screen(machine::Machine& pc, int retraces) {
  pc.ports.write(0x43, 0xB6);
  pc.ports.write(0x42, 0x00);
  pc.ports.write(0x42, 0x08);
  pc.ports.write(0x61, pc.ports.read(0x61) | 3);
  for (int written = 0; written < retraces / 3; ++written) {
    pc.write(0xB8000 + uint32_t(written) * 2, uint8_t('A' + written % 26));
    machine::Time until = pc.clock.now() + 3 * 14 * machine::MILLISECOND + machine::MILLISECOND;
    while (pc.clock.now() < until) pc.halt();
  }
}

TEST(Session, ScansOncePerChangedRetraceAndHandsEveryOutputTheSamePicture) {
  host::Session session(quiet_machine());
  EveryRetrace video;
  ChangedOnly window;
  session.add(video);
  session.add(window);
  session.run([&] { changing_screen(session.machine(), 60); });

  const host::Session::Report& report = session.report();
  ASSERT_GT(report.retraces, 50u);
  EXPECT_LT(report.changed_retraces, report.retraces / 2);
  // At most once per changed retrace, plus the screen as the program left it.
  EXPECT_LE(report.scans, report.changed_retraces + 1);
  EXPECT_GE(report.scans, report.changed_retraces);
  // Every retrace reached the recording; the window took only changed screens, the very
  // pictures the recording was handed.
  EXPECT_EQ(video.frames.size(), report.retraces);
  EXPECT_EQ(window.frames.size(), report.changed_retraces);
  for (auto [number, frame] : window.frames) EXPECT_EQ(video.frames.at(number), frame) << "retrace " << number;
}

TEST(Session, NobodyWantingAPictureScansNothing) {
  struct NeverWants : host::PictureOutput {
    bool wants_picture(const Retrace&) override { return false; }
    void picture(const Retrace&, const host::Picture&) override { ADD_FAILURE() << "a picture nobody wanted"; }
    void end(const host::Picture& last) override { ended_with = last.frame.get(); }
    const machine::Frame* ended_with = nullptr;
  } never;
  host::Session session(quiet_machine());
  session.add(never);
  session.run([&] { changing_screen(session.machine(), 30); });
  EXPECT_GT(session.report().retraces, 20u);
  EXPECT_EQ(session.report().scans, 1u);  // only the screen as left, for the end
  EXPECT_NE(never.ended_with, nullptr);

  host::Session without_pictures(quiet_machine());
  without_pictures.run([&] { changing_screen(without_pictures.machine(), 30); });
  EXPECT_EQ(without_pictures.report().scans, 0u);
}

TEST(Session, EverySoundOutputHearsTheSameAsTheOthers) {
  for (machine::Time period : {machine::Time(0), 5 * machine::MILLISECOND}) {
    host::Session session(quiet_machine());
    Recorded first, second;
    session.add(first);
    session.add(second);
    session.set_sound_period(period);
    session.run([&] { changing_screen(session.machine(), 30); });
    EXPECT_EQ(first.heard, second.heard);
    // All the time of the run, at the mixer's rate, and not silence.
    double seconds = machine::to_seconds(session.panel().now());
    EXPECT_NEAR(double(first.heard.size()) / 2, seconds * machine::FrontPanel::SOUND_RATE_HZ, 2);
    EXPECT_NE(*std::max_element(first.heard.begin(), first.heard.end()), 0);
  }
}

// Input is looked at with every stretch of sound, and can end the run.
TEST(Session, AnInputSourceCanSwitchTheMachineOff) {
  struct QuitAfter : host::InputSource {
    void poll(machine::FrontPanel& panel) override {
      if (++looks == 10) panel.request_power_off();
    }
    int looks = 0;
  } quit;
  host::Session session(quiet_machine());
  session.add(quit);
  session.set_sound_period(5 * machine::MILLISECOND);
  int status = session.run([&] { changing_screen(session.machine(), 300); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(quit.looks, 10);
  EXPECT_NEAR(machine::to_seconds(session.panel().now()), 0.050, 0.002);
}

}  // namespace
