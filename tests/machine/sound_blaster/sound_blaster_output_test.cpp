// The player's Sound Blaster outputs against the card and DMA models: what they send, in which
// order, what the card then plays, and the play position read back from the DMA count.
#include <gtest/gtest.h>

#include <vector>

#include "card_bench.h"
#include "show/player/api.h"
#include "show/player/mixer.h"
#include "show/player/outputs/irq.h"
#include "show/player/outputs/sound_blaster.h"
#include "show/player/player_state.h"
#include "show/player/settings.h"

using machine::MILLISECOND;
using sb_test::CardBench;
using sb_test::Command;
using sb_test::with_card;
namespace player = show::player;

namespace {

constexpr machine::FarPtr RING{0x5000, 0};

// The player's settings as PlayerInit would leave them, with the ring at a fixed place.
void set_device(uint8_t code, uint16_t port = 0x220, uint8_t irq = 7) {
  player::reset_player();
  player::device.device_code = code;
  player::device.base_port = port;
  player::device.irq = irq;
  player::mix_buffers.ring = RING;
}

void fill_ring(CardBench& b, uint8_t even, uint8_t odd) {
  uint8_t* ring = b.pc().ram(RING, player::RING_BYTES);
  for (int i = 0; i < player::RING_BYTES; ++i) ring[i] = i % 2 ? odd : even;
}

// PlayerInit's and PlayerStart's device parts, in their order.
void init_and_start(CardBench& b, uint8_t rate_index, bool stereo) {
  b.t.run([&] {
    if (player::device.device_code == player::DEVICE_SBPRO) player::sbpro_set_output_mode(stereo);
    ASSERT_TRUE(player::sb_init(rate_index));
    machine::pc().out8(0x21, 0x00);
    player::install_irq_vector(player::device.irq, player::sb_block_isr);
    player::sb_start();
  });
}

TEST(SoundBlasterOutput, InitResetsTheCardTurnsTheSpeakerOnAndSetsEachRatesTimeConstant) {
  for (int index = 0; index < player::MIX_RATE_COUNT + 1; ++index) {
    CardBench b;
    set_device(player::DEVICE_SB);
    bool answered = false;
    b.t.run([&] { answered = player::sb_init(uint8_t(index)); });
    EXPECT_TRUE(answered);
    // An index past the table takes its last rate.
    uint8_t time_constant = player::MIX_RATES[std::min(index, player::MIX_RATE_COUNT - 1)].time_constant;
    ASSERT_EQ(b.commands.size(), 2u) << index;
    EXPECT_EQ(b.commands[0].code, 0xD1);
    EXPECT_EQ(b.commands[1].code, 0x40);
    EXPECT_EQ(b.commands[1].parameter1, time_constant) << index;
    EXPECT_TRUE(b.dsp().speaker_on());
    EXPECT_EQ(b.dsp().time_constant(), time_constant);
  }
}

TEST(SoundBlasterOutput, InitWithoutACardAtThePortFailsAndSendsNothingMore) {
  CardBench b(with_card(machine::SoundBlasterModel::Pro, 0x240));
  set_device(player::DEVICE_SBPRO, 0x220);
  bool answered = true;
  b.t.run([&] { answered = player::sb_init(6); });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(b.commands.empty());
  EXPECT_FALSE(b.dsp().speaker_on());
  EXPECT_LT(b.t.seconds(), 0.001);  // a hundred tries, then it gives up
}

TEST(SoundBlasterOutput, SettingsNoCardCouldHaveTouchNoPortAtAll) {
  struct Case {
    uint16_t port;
    uint8_t irq;
  };
  // Ports outside 200h..2F0h (the interrupt controllers, the timer, the DMA controller...), lines
  // of the timer and the keyboard, lines that do not exist.
  for (Case c : {Case{0x0000, 7}, Case{0x0020, 7}, Case{0x0221, 7}, Case{0xFFFF, 7}, Case{0x0380, 7}, Case{0x220, 0},
                 Case{0x220, 1}, Case{0x220, 16}, Case{0x220, 0xB9}}) {
    CardBench b;
    set_device(player::DEVICE_SBPRO, c.port, c.irq);
    bool answered = true;
    b.t.run([&] {
      player::sbpro_set_output_mode(true);
      answered = player::sb_init(6);
    });
    EXPECT_FALSE(answered) << std::hex << c.port << " " << int(c.irq);
    EXPECT_EQ(b.t.machine.clock.now(), 0) << "a port was accessed: " << std::hex << c.port << " " << int(c.irq);
  }
}

TEST(SoundBlasterOutput, SbStartsOneBlockOfTheWholeRing) {
  CardBench b;
  set_device(player::DEVICE_SB);
  init_and_start(b, 6, false);
  std::vector<Command> start(b.commands.begin() + 2, b.commands.end());
  EXPECT_EQ(start, (std::vector<Command>{{0x14, 0xFF, 0x0F, false, 0x0FFF}}));
  EXPECT_EQ(b.t.machine.dma->mode(1).raw, 0x59);
  EXPECT_EQ(b.t.machine.dma->page(1), 0x05);
  EXPECT_EQ(b.t.machine.dma->current_address(1), 0x0001);  // the card holds the first byte
}

TEST(SoundBlasterOutput, ProSendsAOneByteTransferBeforeTheDmaIsProgrammedThenGoesHighSpeed) {
  CardBench b;
  set_device(player::DEVICE_SBPRO);
  init_and_start(b, 17, true);
  std::vector<Command> start(b.commands.begin() + 2, b.commands.end());
  EXPECT_EQ(start, (std::vector<Command>{
                       {0x14, 0x00, 0x00, true, 0x0000},   // before the channel is set up
                       {0x14, 0xFF, 0x0F, false, 0x0FFE},  // the one byte has been taken
                       {0x90, 0x00, 0x00, false, 0x0FFE},
                   }));
  EXPECT_TRUE(b.dsp().high_speed());
  EXPECT_TRUE(b.dsp().auto_initialised());
  EXPECT_EQ(b.dsp().mixer()->reg(0x0E), 0x33);
}

TEST(SoundBlasterOutput, PlayPositionIsTheComplementOfTheDmaCountRoundedDownToEven) {
  struct Case {
    int bytes_taken;
    uint16_t count;
    uint16_t position;
  };
  for (Case c : {Case{0, 0x0FFF, 0}, Case{4095, 0x0000, 0x0FFE}, Case{1, 0x0FFE, 0}, Case{2048, 0x07FF, 0x0800},
                 Case{4096, 0x0FFF, 0}}) {
    CardBench b(with_card(machine::SoundBlasterModel::None));
    set_device(player::DEVICE_SB);
    b.program_dma(0x59, RING.linear(), 0x0FFF);
    for (int i = 0; i < c.bytes_taken; ++i) b.t.machine.dma->request(1);
    ASSERT_EQ(b.t.machine.dma->current_count(1), c.count);
    uint16_t position = 0xFFFF;
    b.t.run([&] { position = player::sb_play_position(); });
    EXPECT_EQ(position, c.position) << c.bytes_taken;
  }
}

TEST(SoundBlasterOutput, ProStereoPutsTheFirstByteOfEachFrameOnTheRight) {
  CardBench b;
  set_device(player::DEVICE_SBPRO);
  fill_ring(b, 0xC0, 0x40);  // the mixer's first byte carries the right-hand channels
  init_and_start(b, 17, true);
  b.wait(300 * MILLISECOND);
  auto [left, right] = b.mean_levels(0.1);
  EXPECT_NEAR(right, 0x40 * 256, 300);
  EXPECT_NEAR(left, -0x40 * 256, 300);
  // High speed: the ring turns at the full byte rate, 43,478 bytes a second.
  EXPECT_NEAR(double(b.dsp().bytes_played()), 0.3 * 43478, 20);
}

TEST(SoundBlasterOutput, SbBlocksFollowEachOtherThroughTheInterruptOnEitherController) {
  for (uint8_t line : {7, 10}) {
    CardBench b(with_card(machine::SoundBlasterModel::Pro, 0x220, line));
    set_device(player::DEVICE_SB, 0x220, line);
    init_and_start(b, 6, false);
    b.wait(1000 * MILLISECOND);
    // Five turns of the ring, each ended by the card's interrupt and restarted by the service.
    EXPECT_NEAR(double(b.dsp().bytes_played()), 22222, 30) << int(line);
    EXPECT_EQ(b.t.machine.pic->in_service(0), 0) << int(line);
    EXPECT_EQ(b.t.machine.pic->in_service(1), 0) << int(line);
  }
}

TEST(SoundBlasterOutput, LinesOfTheSecondControllerAreAcknowledgedThereFirst) {
  for (uint8_t line : {3, 8, 10, 15}) {
    CardBench b;
    std::vector<uint16_t> end_of_interrupt_ports;
    auto record = [&](uint16_t port, uint8_t value) {
      if (value == 0x20) end_of_interrupt_ports.push_back(port);
    };
    {
      auto master = b.t.machine.ports.claim(0x20, 0x20, nullptr, record);
      auto slave = b.t.machine.ports.claim(0xA0, 0xA0, nullptr, record);
      b.t.run([&] { player::acknowledge_irq(line); });
    }
    std::vector<uint16_t> expected = line >= 8 ? std::vector<uint16_t>{0xA0, 0x20} : std::vector<uint16_t>{0x20};
    EXPECT_EQ(end_of_interrupt_ports, expected) << int(line);
  }
}

TEST(SoundBlasterOutput, StopResetsTheCardAndLeavesTheChannelUnmasked) {
  for (uint8_t code : {player::DEVICE_SB, player::DEVICE_SBPRO}) {
    CardBench b;
    set_device(code);
    init_and_start(b, 6, true);
    b.wait(50 * MILLISECOND);
    b.t.run([] { player::sb_stop(); });
    EXPECT_FALSE(b.dsp().playing()) << int(code);
    EXPECT_FALSE(b.dsp().high_speed());
    EXPECT_FALSE(b.t.machine.dma->masked(1));
    uint64_t played = b.dsp().bytes_played();
    b.wait(50 * MILLISECOND);
    EXPECT_EQ(b.dsp().bytes_played(), played);
  }
}

}  // namespace
