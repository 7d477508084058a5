// The nine functions behind player_call: dispatch, initialisation of each device byte, start and
// stop, polls (suspended, before the start, never two at once), jumps, loads, and where the
// mixing buffers land in DOS memory.
#include "machine/machine.h"
#include "machine/pic.h"
#include "player_fixture.h"
#include "show/player/outputs/irq.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

using sp::PlayerFunction;

// Drives the player through player_call, with the function number in AL, and checks the results in
// the player's global state, the emulated ports and the interrupt vectors. The usual order is
// init, load, start, then polls that mix into the output ring; several tests break that order to
// pin down what must then not happen. Because the player's state is global, tests that run it more
// than once call reset_player in between, except where a value is meant to survive a second init.
constexpr uint8_t SB_IRQ = 7;
// The master controller's lines start at vector 8, so IRQ 7 arrives at 8 + 7 = 0x0F.
constexpr uint8_t SB_VECTOR = 0x0F;

// The note in the first row makes the mixed ring differ from silence, which the start test relies
// on.
s3m::Module playing_module() {
  s3m::Module module = small_module();
  module.patterns[0].rows[0][0] = note_cell(s3m::note(4, 0));
  return module;
}

class Api : public PlayerFixture {
 protected:
  machine::Machine& machine() { return test_pc.machine; }
};

TEST_F(Api, FunctionNumbersAboveEightDoNothing) {
  ASSERT_TRUE(init(0x40, 6));
  uint16_t flags = sp::player_flags_word();
  for (uint8_t number : {9, 10, 0x7F, 0xFF}) {
    machine::Registers r;
    r.ax = uint16_t(0x1100 | number);
    // Carry is set beforehand, so a dispatcher that touched the registers for an unknown number
    // would show up as a cleared flag.
    r.carry = true;
    sp::player_call(r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(sp::player_flags_word(), flags);
  }
  EXPECT_TRUE(call(PlayerFunction::Nop));
}

TEST_F(Api, InitSettingsPerDeviceByte) {
  struct Case {
    uint8_t device_byte, rate_index, irq;
    uint16_t flags, mix_rate;
    uint8_t kept_irq;
  };
  // Index 17 stands for 43478, seen here halved to 21739 by stereo, and index 40 gives the same
  // 43478. Index 6 is 22222, or 11111 in stereo. Bit 0x80 brings STEREO and bit 0x40 WIDE_MIX,
  // while the codes 4 and 5 mix wide without that bit.
  const Case cases[] = {
      {0x40, 6, 5, sp::flag::WIDE_MIX, 22222, 5},                      // Sound Blaster as the menu writes it
      {0xC2, 17, 7, sp::flag::WIDE_MIX | sp::flag::STEREO, 21739, 7},  // Sound Blaster Pro, stereo
      {0x80, 6, 7, sp::flag::STEREO, 11111, 7},                        // stereo halves the rate
      {0x04, 6, 7, sp::flag::WIDE_MIX, 22222, 0},                      // speaker: always wide, IRQ 0
      {0x03, 0, 7, 0, 10000, 0},                                       // printer-port converter
      {0x25, 2, 7, sp::flag::WIDE_MIX, 14085, 0},                      // any code from 5 up: FM chip
      {0x00, 40, 7, 0, 43478, 7},                                      // an index past the table
  };
  for (const Case& c : cases) {
    // Flags, rate and IRQ are global, so each case starts from a reset player and cannot pass on
    // what an earlier one left.
    sp::reset_player();
    EXPECT_TRUE(init(c.device_byte, c.rate_index, 0x220, c.irq)) << std::hex << int(c.device_byte);
    EXPECT_EQ(sp::player_flags_word(), c.flags) << std::hex << int(c.device_byte);
    EXPECT_EQ(sp::mix_rate, c.mix_rate) << std::hex << int(c.device_byte);
    EXPECT_EQ(sp::device.irq, c.kept_irq) << std::hex << int(c.device_byte);
    EXPECT_TRUE(sp::mix_buffers.ready);
  }
  EXPECT_EQ(sp::wide_gain, 0x30);
  sp::reset_player();
  // The gain was 0x30 after the last table case. Only the device byte decides that it is now 0x60.
  ASSERT_TRUE(init(0x05, 6));
  EXPECT_EQ(sp::wide_gain, 0x60) << "the FM chip doubles the gain";
  EXPECT_EQ(sp::narrowing(1024 + 171), 255) << "and the tables are built again for it";
  EXPECT_EQ(sp::narrow_headroom, 0x60);
}

TEST_F(Api, SoundBlasterProMixerRegister) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  // Takes over the ports at base + 4 and base + 5 for the whole test and notes the writes in
  // order. The order matters: the register number has to go to 0x224 before its value goes to
  // 0x225.
  machine::PortBus::Claim mixer = machine().ports.claim(
      0x224, 0x225, [](uint16_t) { return uint8_t(0xFF); },
      [&](uint16_t port, uint8_t value) { writes.emplace_back(port, value); });
  ASSERT_TRUE(init(0xC2, 17));
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x224, 0x0E}, {0x225, 0x22}}));
  writes.clear();
  sp::reset_player();
  ASSERT_TRUE(init(0x42, 17));
  // The mono value differs from the stereo one only in bit 1, 0x20 against 0x22.
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x224, 0x0E}, {0x225, 0x20}}));
}

TEST_F(Api, GusInitKeepsTheMixingRate) {
  ASSERT_TRUE(init(0x00, 0));
  ASSERT_EQ(sp::mix_rate, 10000);
  // There is no reset before this second init on purpose: the 10000 set by the first one is what
  // has to survive, although index 17 asks for another rate.
  ASSERT_TRUE(init(0x01, 17));
  EXPECT_EQ(sp::mix_rate, 10000);
  EXPECT_EQ(sp::player_flags_word() & sp::flag::WIDE_MIX, 0);
}

TEST_F(Api, StartAndStopHappenOnce) {
  // Kept to prove two things: a stop before any start leaves the vector alone, and the real stop
  // puts exactly this one back.
  machine::FarPtr original = pc().get_vector(SB_VECTOR);
  ASSERT_TRUE(init(0x40, 6, 0x220, SB_IRQ));
  ASSERT_TRUE(load(playing_module()));
  call(PlayerFunction::Stop);
  EXPECT_EQ(pc().get_vector(SB_VECTOR), original) << "a stop without a start does nothing";

  call(PlayerFunction::Start);
  EXPECT_TRUE(sp::player_flags_word() & sp::flag::STARTED);
  EXPECT_NE(pc().get_vector(SB_VECTOR), original);
  // 128 is the middle of unsigned 8-bit output, so a ring full of it would be silent.
  std::vector<uint8_t> ring(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES);
  EXPECT_NE(ring, std::vector<uint8_t>(sp::RING_BYTES, 128)) << "the whole ring is mixed ahead";

  // Masks every line of the master controller, so that the unmasking by the second start can be
  // seen.
  pc().out8(0x21, 0xFF);
  sp::SongState song_before = sp::song;
  call(PlayerFunction::Start);
  EXPECT_EQ(machine().pic->mask(0), 0x00) << "a second start still unmasks the master controller";
  EXPECT_EQ(sp::song.samples_left, song_before.samples_left) << "but starts nothing";
  EXPECT_EQ(sp::song.speed_countdown, song_before.speed_countdown);

  call(PlayerFunction::Stop);
  EXPECT_FALSE(sp::player_flags_word() & sp::flag::STARTED);
  EXPECT_EQ(pc().get_vector(SB_VECTOR), original);
  // A foreign vector is planted after the stop. Had the second stop restored the saved one again,
  // it would overwrite this.
  pc().set_vector(SB_VECTOR, machine::FarPtr{0x1234, 0x5678});
  call(PlayerFunction::Stop);
  EXPECT_EQ(pc().get_vector(SB_VECTOR), (machine::FarPtr{0x1234, 0x5678})) << "a second stop does nothing";
}

TEST_F(Api, PollsThatMustNotMix) {
  ASSERT_TRUE(init(0x40, 6));
  ASSERT_TRUE(load(playing_module()));
  sp::SongState before_start = sp::song;
  call(PlayerFunction::Poll);
  EXPECT_EQ(sp::song.speed_countdown, before_start.speed_countdown) << "no poll before the start";
  EXPECT_EQ(sp::song.samples_left, before_start.samples_left);

  call(PlayerFunction::Start);
  call(PlayerFunction::SuspendPoll);
  // The ring is copied after the suspend and before the poll, so any byte mixed while suspended
  // shows as a difference.
  std::vector<uint8_t> ring(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES);
  sp::SongState started = sp::song;
  call(PlayerFunction::Poll);
  EXPECT_EQ(std::vector<uint8_t>(sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES), ring);
  EXPECT_EQ(sp::song.samples_left, started.samples_left);
  EXPECT_EQ(sp::song.speed_countdown, started.speed_countdown);

  call(PlayerFunction::ResumePoll);
  call(PlayerFunction::Poll);  // no DMA controller answers: count FFFFh, position 0, a full turn
  EXPECT_NE(sp::song.speed_countdown, started.speed_countdown);
}

// File-level variables, because the observer is a plain function and has nowhere else to keep its
// count.
int ticks_seen = 0;
bool poll_from_inside = false;
void count_ticks_and_interrupt(sp::SequencerEvent event) {
  if (event != sp::SequencerEvent::TickDone) return;
  ++ticks_seen;
  if (poll_from_inside) {
    // Cleared before the nested call. If that poll did mix, its own ticks would come back here
    // and, with the flag still set, nest without end.
    poll_from_inside = false;
    machine::Registers r;
    r.set_al(uint8_t(PlayerFunction::Poll));
    sp::player_call(r);  // as a timer interrupt would, in the middle of a poll's mixing
  }
}

// Counts the ticks of one undisturbed poll, then repeats the same run with a second poll fired
// from inside the first. Equal tick counts and equal song state show that the inner one returned
// without mixing.
TEST_F(Api, PollsNeverOverlap) {
  ASSERT_TRUE(init(0x40, 6));
  ASSERT_TRUE(load(playing_module()));
  call(PlayerFunction::Start);
  sp::set_sequencer_observer(count_ticks_and_interrupt);
  ticks_seen = 0;
  call(PlayerFunction::Poll);
  int ticks_of_one_poll = ticks_seen;
  // With no ticks the observer would never fire and the second half would prove nothing.
  ASSERT_GT(ticks_of_one_poll, 0);
  sp::SongState after_one = sp::song;

  sp::reset_player();
  ASSERT_TRUE(init(0x40, 6));
  ASSERT_TRUE(load(playing_module()));
  call(PlayerFunction::Start);
  sp::set_sequencer_observer(count_ticks_and_interrupt);
  ticks_seen = 0;
  poll_from_inside = true;
  call(PlayerFunction::Poll);
  // Shows that the inner poll was really issued; otherwise the equal counts below would say
  // nothing.
  EXPECT_FALSE(poll_from_inside);
  EXPECT_EQ(ticks_seen, ticks_of_one_poll) << "the poll from inside mixed nothing";
  EXPECT_EQ(sp::song.samples_left, after_one.samples_left);
  EXPECT_EQ(sp::last_play_position, 0);
}

TEST_F(Api, JumpAndLoad) {
  ASSERT_TRUE(init(0x40, 6));
  s3m::Module module = playing_module();
  module.patterns.resize(3);
  module.orders = {0, 1, 2, s3m::ORDER_END};
  ASSERT_TRUE(load(module));
  machine::Registers r;
  // AH carries the order to jump to. The jump fetches that order's pattern at once, so next_order
  // already stands at 3.
  r.set_ah(2);
  call(PlayerFunction::Jump, r);
  EXPECT_EQ(sp::song.next_order, 3);
  EXPECT_EQ(sp::song.pattern, sp::pattern_parapointer(2));

  // A marker is skipped and the end follows, so no order names a pattern and the load is refused.
  module.orders = {s3m::ORDER_MARKER, s3m::ORDER_END};
  EXPECT_FALSE(load(module)) << "carry: nothing to play";

  // Without a length in CX the image may reach to the end of conventional memory.
  std::vector<uint8_t> image = s3m::write(playing_module());
  machine::Registers no_length;
  no_length.dx = place_image(image);
  EXPECT_TRUE(call(PlayerFunction::Load, no_length));
  // The size runs from the image's segment up to 0xA000, in paragraphs of 16 bytes: an image at
  // 0x2000 would get 0x8000 * 16 = 524288 bytes.
  EXPECT_EQ(sp::song.module.bytes, uint32_t(0xA000 - no_length.dx) * 16);
  machine::Registers beyond;
  // At 0xA000 itself no bytes are left, so there is nothing to load.
  beyond.dx = 0xA000;
  EXPECT_FALSE(call(PlayerFunction::Load, beyond));
}

// reset_player must leave nothing of an earlier run behind: a run after a busy one (other device
// byte, stereo, a jump, notes on more channels with effects, a row observer) mixes the same bytes
// as the same run before it.
TEST_F(Api, AfterResetARunMixesAsIfItWereTheFirst) {
  auto quiet_run = [this] {
    EXPECT_TRUE(init(0x00, 6));
    EXPECT_TRUE(load(playing_module()));
    // The song is started without the device, and the ring is mixed by hand, so the bytes depend
    // on nothing but the player's state.
    sp::start_song();
    std::vector<uint8_t> bytes;
    for (int turn = 0; turn < 6; ++turn) {
      sp::mix_region(0, sp::RING_BYTES);
      bytes.insert(bytes.end(), sp::mix_buffers.output_ring, sp::mix_buffers.output_ring + sp::RING_BYTES);
    }
    return bytes;
  };
  std::vector<uint8_t> first = quiet_run();

  sp::reset_player();
  ASSERT_TRUE(init(0xC2, 17));
  s3m::Module busy = playing_module();
  busy.patterns.resize(2);
  busy.orders = {0, 1, s3m::ORDER_END};
  busy.patterns[1].rows[0][1] = note_cell(s3m::note(5, 7), 1, s3m::command('H'), 0x48);
  busy.patterns[1].rows[0][0] = note_cell(s3m::note(3, 2), 1, s3m::command('D'), 0x0F);
  ASSERT_TRUE(load(busy));
  sp::start_song();
  machine::Registers r;
  // Jumps to order 1, whose pattern holds the two notes with effects.
  r.set_ah(1);
  call(PlayerFunction::Jump, r);
  for (int turn = 0; turn < 4; ++turn) sp::mix_region(0, sp::RING_BYTES);
  // Set only after the busy mixing is done, so it can fire only if it is still in place during the
  // next quiet run.
  sp::set_row_observer([](uint16_t, uint8_t) { ADD_FAILURE() << "an observer outlived the reset"; });

  sp::reset_player();
  EXPECT_EQ(quiet_run(), first);
}
TEST_F(Api, RingNeverCrossesA64KBoundary) {
  struct Case {
    uint8_t device_byte;
    uint16_t block_segment;  // where the ring's block is made to start
    bool moved;
  };
  // In rising order: blocks taken for one case stay taken.
  const Case cases[] = {{0x00, 0x1F00, false}, {0x00, 0x3F80, true}, {0x40, 0x5F01, true}, {0x40, 0x8A00, false}};
  for (const Case& c : cases) {
    sp::reset_player();
    // DOS puts a one-paragraph header before each block, so a one-paragraph block at probe is
    // followed by the next block at probe + 2.
    uint16_t probe = allocate(1);  // the next block starts two paragraphs on
    uint16_t ring_block = c.block_segment;
    // With bit 0x40 a block of 0x9C0 paragraphs and its header come before the ring's block. For
    // 0x5F01 the first block must therefore start at 0x5540.
    uint16_t first_block = c.device_byte & 0x40 ? uint16_t(ring_block - 0x9C0 - 1) : ring_block;
    // Fills the gap so that the player's first allocation lands on first_block; the final 1 is the
    // header of that block.
    allocate(uint16_t(first_block - (probe + 2) - 1));
    ASSERT_TRUE(init(c.device_byte, 6));
    // A block at 0x1F00 has 4096 bytes up to the next 64K boundary and stays. One at 0x5F01 has
    // only 4080, so its ring moves up by 0x100 paragraphs, to 0x6001.
    EXPECT_EQ(sp::mix_buffers.ring.segment, c.moved ? ring_block + 0x100 : ring_block) << std::hex << c.block_segment;
    uint32_t start = sp::output_ring_address();
    // The first and last byte must share their upper address bits, because the PC's DMA controller
    // does not carry from one 64K page into the next.
    EXPECT_EQ(start >> 16, (start + sp::RING_BYTES - 1) >> 16);
  }
}

TEST_F(Api, WithoutMemoryTheOutputNeverStarts) {
  machine::Registers r;
  r.ax = 0x4800;
  // No request this large can succeed. DOS fails it and returns the size of the largest free block
  // in BX, which is then taken.
  r.bx = 0xFFFF;
  pc().interrupt(0x21, r);
  allocate(r.bx);  // all that is left
  EXPECT_TRUE(init(0x40, 6)) << "not reported";
  EXPECT_FALSE(sp::mix_buffers.ready);
  call(PlayerFunction::Start);
  EXPECT_FALSE(sp::player_flags_word() & sp::flag::STARTED);
  // Nothing is checked afterwards: the poll just has to return although there are no buffers.
  call(PlayerFunction::Poll);
}

}  // namespace
}  // namespace player_test
