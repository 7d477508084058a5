// The Sound Blaster DSP and the Pro's mixer, driven through their ports: the reset handshake,
// rates, blocks and their interrupts, high-speed mode, and what reaches the host mixer.
#include <gtest/gtest.h>

#include "card_bench.h"

using machine::MICROSECOND;
using machine::MILLISECOND;
using machine::SoundBlasterModel;
using sb_test::CardBench;
using sb_test::with_card;

namespace {

// An even address, so an offset's parity in fill() is also the byte's parity in the transfer. The
// tests program at most 4,096 bytes from here, well inside one 64 KB DMA page.
constexpr uint32_t BUFFER = 0x40000;

// Alternates two levels so that a channel's mean shows which bytes reached it; equal values give a
// constant mono level.
void fill(CardBench& b, uint32_t bytes, uint8_t even, uint8_t odd) {
  for (uint32_t i = 0; i < bytes; ++i) b.t.machine.write(BUFFER + i, i % 2 ? odd : even);
}

TEST(SbDsp, ResetAnswersAAhTwentyMicrosecondsAfterThePulse) {
  CardBench b;
  EXPECT_EQ(b.in(0x0E) & 0x80, 0);  // nothing to read before a reset
  b.out(0x06, 1);
  b.wait(3 * MICROSECOND);
  b.out(0x06, 0);
  // Read at once after the pulse ends: the answer must not be there before the wait below.
  EXPECT_EQ(b.in(0x0E) & 0x80, 0);
  b.wait(20 * MICROSECOND);
  EXPECT_EQ(b.in(0x0E) & 0x80, 0x80);
  EXPECT_EQ(b.in(0x0A), 0xAA);
  EXPECT_EQ(b.in(0x0E) & 0x80, 0);
  EXPECT_EQ(b.in(0x0C) & 0x80, 0);  // ready for commands
}

TEST(SbDsp, OnlyACardAtTheAskedPortAnswers) {
  struct Case {
    SoundBlasterModel model;
    uint16_t card_port;
    bool answers_at_220h;
  };
  for (Case c : {Case{SoundBlasterModel::Pro, 0x220, true}, Case{SoundBlasterModel::Sb2, 0x220, true},
                 Case{SoundBlasterModel::Pro, 0x240, false}, Case{SoundBlasterModel::None, 0x220, false}}) {
    CardBench b(with_card(c.model, c.card_port));
    // The card stays at its own port; only the bench's accesses move to 220h, so reset() fails
    // when nothing there answers.
    b.base = 0x220;
    EXPECT_EQ(b.reset(), c.answers_at_220h) << int(c.model) << " at " << std::hex << c.card_port;
  }
}

TEST(SbDsp, VersionTellsTheModel) {
  for (auto [model, major, minor] : {std::tuple{SoundBlasterModel::Pro, 3, 2}, {SoundBlasterModel::Sb2, 2, 1}}) {
    CardBench b(with_card(model));
    ASSERT_TRUE(b.reset());
    // One command queues two bytes, the major number first.
    b.write(0xE1);
    EXPECT_EQ(b.in(0x0A), major);
    EXPECT_EQ(b.in(0x0A), minor);
  }
}

TEST(SbDsp, TimeConstantSetsTheByteRateOfASingleCycleBlock) {
  // The rate is 1,000,000 / (256 - constant): 9Ch (156) gives 10,000 bytes a second, D3h (211)
  // 22,222 and E9h (233) 43,478.
  for (uint8_t time_constant : {0x9C, 0xD3, 0xE9}) {
    CardBench b;
    ASSERT_TRUE(b.reset());
    int* interrupts = b.count_interrupts(7, true);
    // Both the DMA count and the block length are given as the length less one: 999 here, and
    // 03E7h, low byte first, in the command below.
    b.program_dma(0x49, BUFFER, 999);
    b.write_all({0xD1, 0x40, time_constant});
    b.write_all({0x14, 0xE7, 0x03});  // 1,000 bytes
    machine::Time start = b.t.machine.clock.now();
    while (*interrupts == 0) b.pc().halt();
    double seconds = machine::to_seconds(b.t.machine.clock.now() - start);
    double byte_rate = 1'000'000.0 / (256 - time_constant);
    // A byte and a half of tolerance: at 9Ch the block lasts 0.1 s, give or take 0.15 ms.
    EXPECT_NEAR(seconds, 1000 / byte_rate, 1.5 / byte_rate) << int(time_constant);
    EXPECT_EQ(b.dsp().bytes_played(), 1000u);
    EXPECT_FALSE(b.dsp().playing());
    EXPECT_EQ(b.dsp().time_constant(), time_constant);
    b.wait(10 * MILLISECOND);
    EXPECT_EQ(*interrupts, 1);
    EXPECT_EQ(b.dsp().bytes_played(), 1000u);  // the block is over: nothing more is taken
    // Without auto-initialisation the count steps past zero and stays at FFFFh.
    EXPECT_EQ(b.t.machine.dma->current_count(1), 0xFFFF);
  }
}

TEST(SbDsp, InterruptLineStaysHighUntilTheProgramAcknowledges) {
  for (bool acknowledge : {false, true}) {
    CardBench b;
    ASSERT_TRUE(b.reset());
    // The handler ends the interrupt at the controller in both cases; only the read of base+0Eh
    // differs. Without it the line never drops, so later blocks make no new edge and the count
    // stays at 1, though playback goes on.
    int* interrupts = b.count_interrupts(7, acknowledge);
    b.program_dma(0x59, BUFFER, 99);
    b.write_all({0x40, 0x9C, 0x48, 99, 0, 0x1C});  // auto-init blocks of 100 bytes at 10 kHz
    b.wait(35 * MILLISECOND);                      // three and a half blocks
    EXPECT_EQ(*interrupts, acknowledge ? 3 : 1) << acknowledge;
    EXPECT_TRUE(b.dsp().playing());
  }
}

TEST(SbDsp, HighSpeedModeTakesNoCommandsUntilAReset) {
  CardBench b;
  ASSERT_TRUE(b.reset());
  b.program_dma(0x59, BUFFER, 0x0FFF);
  b.write_all({0xD1, 0x40, 0xE9, 0x48, 0xFF, 0x0F, 0x90});
  EXPECT_TRUE(b.dsp().high_speed());
  EXPECT_EQ(b.in(0x0C) & 0x80, 0x80);
  // Sent with out(), because write() would poll the busy bit, give up and never send the byte.
  b.out(0x0C, 0xD3);  // speaker off: not taken
  EXPECT_TRUE(b.dsp().speaker_on());
  b.wait(200 * MILLISECOND);
  // About 8,696 bytes, so the 4,096-byte ring has turned more than twice.
  EXPECT_NEAR(double(b.dsp().bytes_played()), 0.2 * 43478, 2);
  // Works while the card is busy because reset() never uses the command port.
  ASSERT_TRUE(b.reset());
  EXPECT_FALSE(b.dsp().high_speed());
  EXPECT_FALSE(b.dsp().playing());
  EXPECT_FALSE(b.dsp().speaker_on());
  EXPECT_EQ(b.in(0x0C) & 0x80, 0);
}

TEST(SbDsp, MonoSamplesBecomeSignedSixteenBitAndSpeakerOffSilencesThem) {
  for (bool speaker : {true, false}) {
    CardBench b;
    ASSERT_TRUE(b.reset());
    fill(b, 0x1000, 0xC0, 0xC0);
    b.program_dma(0x59, BUFFER, 0x0FFF);
    // D3h has two meanings here: in first place it is the speaker-off command, after 40h it is the
    // time constant for 22,222 bytes a second.
    b.write_all({uint8_t(speaker ? 0xD1 : 0xD3), 0x40, 0xD3, 0x48, 0xFF, 0x0F, 0x1C});
    b.wait(300 * MILLISECOND);
    auto [left, right] = b.mean_levels(0.1);
    // Unsigned 80h is silence, so C0h becomes (C0h - 80h) * 256 = 16,384.
    double expected = speaker ? 0x40 * 256 : 0;
    EXPECT_NEAR(left, expected, 200) << speaker;
    EXPECT_NEAR(right, expected, 200) << speaker;
  }
}

// Even bytes C0h, odd bytes 40h: where each lands tells the stereo order.
void play_ring_in_stereo(CardBench& b, bool write_mixer, bool speaker = true) {
  fill(b, 0x1000, 0xC0, 0x40);
  // Without this write the caller must have switched the card to stereo already, and the card
  // keeps its place within the frame.
  if (write_mixer) {
    b.out(0x04, 0x0E);
    b.out(0x05, 0x22);
  }
  b.write_all({uint8_t(speaker ? 0xD1 : 0xD3), 0x40, 0xD3});
  b.program_dma(0x59, BUFFER, 0x0FFF);
  b.write_all({0x48, 0xFF, 0x0F, 0x1C});
  b.wait(300 * MILLISECOND);
}

TEST(SbDsp, ProStereoPlaysTheFirstByteAfterAResetOnTheConfiguredSide) {
  for (bool first_right : {true, false}) {
    machine::MachineConfig config = with_card();
    config.sound_blaster.stereo_first_byte_right = first_right;
    CardBench b(config);
    ASSERT_TRUE(b.reset());
    play_ring_in_stereo(b, true);
    auto [left, right] = b.mean_levels(0.1);
    // C0h gives +16,384 and 40h gives -16,384, so a swap of sides flips both signs.
    double first = 0x40 * 256, second = -0x40 * 256;
    EXPECT_NEAR(right, first_right ? first : second, 300) << first_right;
    EXPECT_NEAR(left, first_right ? second : first, 300) << first_right;
    EXPECT_TRUE(b.dsp().stereo());
  }
}

TEST(SbDsp, ProStereoWithTheSpeakerOffIsSilentOnBothSides) {
  for (bool first_right : {true, false}) {
    machine::MachineConfig config = with_card();
    config.sound_blaster.stereo_first_byte_right = first_right;
    CardBench b(config);
    ASSERT_TRUE(b.reset());
    play_ring_in_stereo(b, true, /*speaker=*/false);
    auto [left, right] = b.mean_levels(0.1);
    // Exact zero, with no tolerance: neither side may keep an offset from the samples.
    EXPECT_EQ(left, 0) << first_right;
    EXPECT_EQ(right, 0) << first_right;
  }
}

TEST(SbDsp, AnOddTransferSwapsTheSidesUntilTheMixerIsWrittenAgain) {
  for (bool write_mixer_again : {false, true}) {
    CardBench b;
    ASSERT_TRUE(b.reset());
    b.out(0x04, 0x0E);
    b.out(0x05, 0x22);
    // A three-byte block leaves the card in the middle of a frame.
    b.program_dma(0x49, BUFFER + 0x2000, 2);
    b.write_all({0x40, 0xD3, 0x14, 2, 0});
    // Three bytes at 22,222 a second take about 0.14 ms, so the block is over before the ring
    // starts.
    b.wait(MILLISECOND);
    play_ring_in_stereo(b, write_mixer_again);
    auto [left, right] = b.mean_levels(0.1);
    // The three bytes went right, left, right, so the ring's first byte, C0h, lands on the left
    // and the signs turn over. Writing the mixer again starts a new frame, and C0h is back on the
    // right.
    double sign = write_mixer_again ? 1 : -1;
    EXPECT_NEAR(right, sign * 0x40 * 256, 300) << write_mixer_again;
    EXPECT_NEAR(left, -sign * 0x40 * 256, 300) << write_mixer_again;
  }
}

TEST(SbDsp, ProMixerOutputControlReadsBackWithItsFixedBits) {
  CardBench b;
  b.out(0x04, 0x0E);
  b.out(0x05, 0x22);
  // Bits 11h read as set whatever was written: 22h gives 33h, and 20h gives 31h below. Bit 02h
  // alone selects stereo.
  EXPECT_EQ(b.in(0x05), 0x33);
  EXPECT_TRUE(b.dsp().stereo());
  // The index register still holds 0Eh, so the data port alone is enough.
  b.out(0x05, 0x20);
  EXPECT_EQ(b.in(0x05), 0x31);
  EXPECT_FALSE(b.dsp().stereo());

  CardBench old(with_card(SoundBlasterModel::Sb2));
  old.out(0x04, 0x0E);
  old.out(0x05, 0x22);
  EXPECT_EQ(old.in(0x05), 0xFF);  // no mixer chip
  EXPECT_FALSE(old.dsp().stereo());
}

TEST(SbDsp, CardRaisesItsConfiguredLine) {
  for (auto [port, line] : {std::pair{0x240, 5}, {0x220, 10}, {0x260, 2}}) {
    CardBench b(with_card(SoundBlasterModel::Pro, uint16_t(port), uint8_t(line)));
    ASSERT_TRUE(b.reset());
    int* interrupts = b.count_interrupts(uint8_t(line), true);
    b.write(0xF2);
    b.wait(MILLISECOND);
    EXPECT_EQ(*interrupts, 1) << line;
  }
}

}  // namespace
