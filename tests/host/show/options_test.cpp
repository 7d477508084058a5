// The show's command line as its parser reads it: every option, the cards it names, and what
// no run could mean.
#include "host/show/options.h"

#include <gtest/gtest.h>

using machine::SoundBlasterModel;

namespace {

// One long line of good options is read field by field, then a table of lines that must each fail
// on their own. The parser gets the arguments alone, without the program's name in front.
TEST(ShowOptions, ParsesEveryOptionAndRejectsBadOnes) {
  // A repeated --shot adds to the list in the order given, and the capitals in "show.MKV" show
  // that the video's extension is matched without regard to case.
  auto parsed =
      host::parse_show_options({"--dir", "d", "--headless", "--until", "12", "--shot", "1.5:a.png", "--shot", "7:b.png",
                                "--wav", "s.wav", "--keys", "3.5:down:rshift;3.6:up:rshift;4:tap:q", "--cpu", "386dx33",
                                "--video", "show.MKV", "--video-size", "640x480"});
  ASSERT_EQ(parsed.outcome, host::ParseOutcome::Run) << parsed.error;
  const host::ShowOptions& o = parsed.options;
  EXPECT_EQ(o.directory, "d");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.until_seconds, 12.0);
  // ASSERT rather than EXPECT, because the next lines index the vector and would read past its end
  // if a shot were missing.
  ASSERT_EQ(o.shots.size(), 2u);
  EXPECT_EQ(o.shots[0].seconds, 1.5);
  EXPECT_EQ(o.shots[1].path, "b.png");
  EXPECT_EQ(o.wav_path, "s.wav");
  // Three entries give four events: right shift down at 0, right shift up at 1, then Q's press at
  // 2 and its release at 3.
  ASSERT_EQ(o.keys.size(), 4u);  // the tap is a press and a release
  // Make codes are the PC keyboard's set 1 scan codes: 36h for right shift, 10h for Q.
  EXPECT_EQ(o.keys[0].key.make, 0x36);
  EXPECT_FALSE(o.keys[1].press);
  EXPECT_EQ(o.keys[2].key.make, 0x10);
  EXPECT_EQ(o.cpu_hz, 33'000'000u);
  EXPECT_EQ(o.video_path, "show.MKV");
  EXPECT_EQ(o.video_width, 640);
  EXPECT_EQ(o.video_height, 480);
  EXPECT_EQ(host::parse_show_options({"--video", "a.mp4"}).options.video_width, 1440);  // and 1080 high
  // A closing "--" with nothing behind it is accepted; the table's last row shows that a word
  // after it is an error.
  EXPECT_EQ(host::parse_show_options({"--headless", "--"}).outcome, host::ParseOutcome::Run);

  // Several rows sit just beside a good value: 641 is odd where 640 passes, and 7682x4320 is even
  // but too large. ".mp4" is an extension with no name before it. "--wav --headless" and "--dir
  // --until 3" check that an option's name is never swallowed as the value of the option before
  // it.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{{"--bogus"},
                                                                            {"--until"},
                                                                            {"--until", "soon"},
                                                                            {"--shot", "a.png"},
                                                                            {"--shot", "x:a.png"},
                                                                            {"--keys", "1:press:q"},
                                                                            {"--keys", "1:down:f13"},
                                                                            {"--keys", "down:q"},
                                                                            {"--cpu", "z80"},
                                                                            {"--scale", "0"},
                                                                            {"--dir"},
                                                                            {"--video", "show.avi"},
                                                                            {"--video", ".mp4"},
                                                                            {"--video-size", "640x"},
                                                                            {"--video-size", "641x480"},
                                                                            {"--video-size", "8x6"},
                                                                            {"--video-size", "7682x4320"},
                                                                            {"--wav", "--headless"},
                                                                            {"--dir", "--until", "3"},
                                                                            {"--", "show"}}) {
    EXPECT_EQ(host::parse_show_options(bad).outcome, host::ParseOutcome::Error) << bad[0];
  }
  // A message is one line even when the text it quotes is not.
  EXPECT_EQ(host::parse_show_options({"--keys", "1:down:q;2:up\n:q"}).error,
            "--keys: key entry '2:up\\x0A:q' has an unknown action (down, up or tap)");
}

}  // namespace

TEST(SoundBlasterOption, ReadsModelPortAndLine) {
  struct Case {
    const char* text;
    SoundBlasterModel model;
    uint16_t port;
    uint8_t irq;
  };
  // Ports are read as hexadecimal and lines as decimal, so "sb:2F0:15" is port 2F0h, IRQ 15. A
  // part left out keeps its default, 220h or IRQ 7, and "none" leaves both defaults in place. 200h
  // with IRQ 2 and 2F0h with IRQ 15 are the ends of the accepted ranges.
  for (Case c :
       {Case{"pro", SoundBlasterModel::Pro, 0x220, 7}, Case{"sb", SoundBlasterModel::Sb2, 0x220, 7},
        Case{"none", SoundBlasterModel::None, 0x220, 7}, Case{"pro:240", SoundBlasterModel::Pro, 0x240, 7},
        Case{"sb:2F0:15", SoundBlasterModel::Sb2, 0x2F0, 15}, Case{"pro:200:2", SoundBlasterModel::Pro, 0x200, 2}}) {
    auto parsed = host::parse_show_options({"--sound-blaster", c.text});
    ASSERT_EQ(parsed.outcome, host::ParseOutcome::Run) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.model, c.model) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.base_port, c.port) << c.text;
    EXPECT_EQ(parsed.options.sound_blaster.irq, c.irq) << c.text;
  }
  EXPECT_EQ(host::parse_show_options({}).options.sound_blaster.model, SoundBlasterModel::Pro);
}

TEST(SoundBlasterOption, RejectsWhatNoCardCouldBe) {
  // 1F0h and 300h lie one step outside the ports, 225h between two steps, and IRQ 1 and 16 just
  // outside the lines. "pro:22O" ends in the letter O, not a zero. A colon must be followed by a
  // value, "none" takes no port, and the model's name must be in lower case.
  for (const char* text : {"", "awe32", "pro:", "pro:1F0", "pro:300", "pro:225", "pro:22O", "pro:220:", "pro:220:1",
                           "pro:220:16", "pro:220:7:1", "none:220", "PRO"}) {
    auto parsed = host::parse_show_options({"--sound-blaster", text});
    EXPECT_EQ(parsed.outcome, host::ParseOutcome::Error) << text;
  }
  // Here the value is missing altogether, unlike the empty string in the list above.
  EXPECT_EQ(host::parse_show_options({"--sound-blaster"}).outcome, host::ParseOutcome::Error);
}

TEST(CardsFollowSetup, GusAndSetupOptions) {
  struct Case {
    const char* text;
    bool present;
    uint16_t port;
    uint8_t irq;
  };
  // The card has no model name, so the text starts with the port. A port alone keeps IRQ 11, and
  // "none" still fills in 240h and 11.
  for (Case c : {Case{"none", false, 0x240, 11}, Case{"210", true, 0x210, 11}, Case{"260:2", true, 0x260, 2},
                 Case{"2F0:15", true, 0x2F0, 15}}) {
    auto parsed = host::parse_show_options({"--gus", c.text});
    ASSERT_EQ(parsed.outcome, host::ParseOutcome::Run) << c.text;
    // "none" must also set the option, with `present` false: that differs from not giving --gus at
    // all. The check also guards the dereferences below.
    ASSERT_TRUE(parsed.options.gus) << c.text;
    EXPECT_EQ(parsed.options.gus->present, c.present) << c.text;
    EXPECT_EQ(parsed.options.gus->port, c.port) << c.text;
    EXPECT_EQ(parsed.options.gus->irq, c.irq) << c.text;
  }
  for (const char* text : {"", "none:240", "1F0", "300", "245", "240:", "240:1", "240:16", "240:11:1", "gus"})
    EXPECT_EQ(host::parse_show_options({"--gus", text}).outcome, host::ParseOutcome::Error) << text;
  // With no options the Sound Blaster's model is already Pro, so only `sound_blaster_fixed` tells
  // a card the user named from the default; for the UltraSound an unset `gus` does the same.
  host::ShowOptions plain = host::parse_show_options({}).options;
  EXPECT_FALSE(plain.gus);
  EXPECT_FALSE(plain.sound_blaster_fixed);
  EXPECT_FALSE(plain.setup_again);
  EXPECT_TRUE(host::parse_show_options({"--setup"}).options.setup_again);
  EXPECT_TRUE(host::parse_show_options({"--sound-blaster", "sb"}).options.sound_blaster_fixed);
}
