// Modules broken on purpose: each is either refused by PlayerLoad or played for a second without
// reading or writing outside the image and the player's buffers, hanging or crashing (the
// sanitizer build checks the memory side).
#include <functional>
#include <memory>

#include "player_fixture.h"
#include "show/player/player_state.h"

namespace player_test {
namespace {

using Image = std::vector<uint8_t>;

// Writes a valid module image, damages chosen bytes and then loads and plays it, expecting either
// a refusal with an error recorded or a normal run to the stop. The helpers read and write 16-bit
// values low byte first and find each structure by following the image's own counts and tables.
// Their results therefore depend on what has been damaged already: a case that changes a count
// also moves every table the helpers look up after it.
uint16_t get16(const Image& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
void put16(Image& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
// Orders take one byte each from 0x60 on, so with two orders the table starts at 0x62.
size_t instrument_table(const Image& b) { return 0x60 + get16(b, 0x20); }
// Table entries count paragraphs of 16 bytes: an entry of 0x0010 means byte 0x100.
size_t instrument_header(const Image& b, int i) { return size_t(get16(b, instrument_table(b) + 2 * i)) * 16; }
size_t pattern_table(const Image& b) { return instrument_table(b) + 2 * b[0x22]; }
size_t pattern_start(const Image& b, int p) { return size_t(get16(b, pattern_table(b) + 2 * p)) * 16; }

// A module that uses most effects, on two channels.
s3m::Module busy_module() {
  s3m::Module module = small_module();
  module.samples.push_back(ramp_sample(100));
  const char letters[] = "DEFGHJKLOQST";
  // Row 3, for example, gets octave 5, semitone 3, instrument 2 and the command G with 0x33.
  // Multiplying by 0x11 puts the same value in both nibbles, from 0x00 to 0xFF.
  for (int r = 0; r < 64; ++r) {
    module.patterns[0].rows[r][0] = note_cell(uint8_t(s3m::note(2 + r % 6, r % 12)), uint8_t(1 + r % 2),
                                              s3m::command(letters[r % 12]), uint8_t(0x11 * (r % 16)));
    module.patterns[0].rows[r][1] = note_cell(uint8_t(s3m::note(5, r % 12)), 2, s3m::command('D'), 0x0F);
  }
  return module;
}

class BrokenModules : public PlayerFixture {
 protected:
  // Load, start, and poll about a second's worth of full ring turns.
  bool play_a_second(const Image& image) {
    if (!init(0x40, 6)) return false;
    if (!load(image)) return false;
    call(sp::PlayerFunction::Start);
    // Handing back the last position as the current one counts as a full turn of the ring, not as
    // no progress, so each call mixes a whole ring.
    for (int turn = 0; turn < 6; ++turn) sp::refill_ring(sp::last_play_position);
    call(sp::PlayerFunction::Stop);
    return true;
  }
};

TEST_F(BrokenModules, EachIsRefusedOrPlayedSafely) {
  struct Case {
    const char* what;
    std::function<void(Image&)> corrupt;
    bool loads;
  };
  const Case cases[] = {
      {"nothing wrong", [](Image&) {}, true},
      {"cut inside the header", [](Image& b) { b.resize(0x40); }, false},
      {"order count past the end", [](Image& b) { put16(b, 0x20, 0xFFF0); }, false},
      {"pattern count past the end", [](Image& b) { put16(b, 0x24, 0x7FFF); }, false},
      {"no playable order", [](Image& b) { b[0x60] = 0xFE, b[0x61] = 0xFF; }, false},
      {"order list without its end", [](Image& b) { b[0x61] = 0x00; }, true},
      {"order naming a missing pattern", [](Image& b) { b[0x60] = 0x70; }, true},
      {"instrument count above 99", [](Image& b) { b[0x22] = 200, put16(b, 0x24, 0); }, true},
      {"instrument header beyond the image", [](Image& b) { put16(b, instrument_table(b), 0xFFFF); }, true},
      {"sample beyond the image", [](Image& b) { put16(b, instrument_header(b, 0) + 0x0E, 0xFFF0); }, true},
      {"sample reaching past the image",
       [](Image& b) {
         put16(b, instrument_header(b, 1) + 0x10, 0xFFFF);
         put16(b, instrument_header(b, 1) + 0x18, 0xFFFF);
         // The loop bit together with the raised loop end matters: with the old end, playback
         // would turn back before it reached the edge of the image.
         b[instrument_header(b, 1) + 0x1F] = 1;
       },
       true},
      {"loop beginning after its end",
       [](Image& b) {
         // The loop now begins at 1500 and ends at 3, so its length would be negative.
         put16(b, instrument_header(b, 0) + 0x14, 1500);
         put16(b, instrument_header(b, 0) + 0x18, 3);
       },
       true},
      {"C2Spd of zero and of one",
       [](Image& b) { put16(b, instrument_header(b, 0) + 0x20, 0), put16(b, instrument_header(b, 1) + 0x20, 1); },
       true},
      {"pattern beyond the image", [](Image& b) { put16(b, pattern_table(b), 0xFFFF); }, true},
      {"rows that never close",
       [](Image& b) {
         // Skips the two-byte length in front of the packed rows.
         size_t start = pattern_start(b, 0) + 2;
         // A row ends at a zero byte, and these bytes run from 0xE0 to 0xFF, so the reader meets
         // no end within the overwritten stretch.
         for (size_t i = start; i < b.size() && i < start + 3000; ++i) b[i] = 0xE0 | (i % 32);
       },
       true},
      {"bytes beyond every limit in the rows",
       [](Image& b) {
         size_t start = pattern_start(b, 0) + 2;
         // Each group of six is one complete row: the channel byte, four values and the closing
         // zero.
         for (size_t i = start; i + 6 < b.size() && i < start + 2000; i += 6) {
           b[i] = 0xE0;                       // channel 0: note, instrument, volume, command
           b[i + 1] = 0x4F;                   // semitone 15
           b[i + 2] = 0xC8;                   // instrument 200
           b[i + 3] = 0xFF;                   // volume 255
           // Gives numbers from 27 to at most 226, which still fit in a byte.
           b[i + 4] = uint8_t(27 + i % 200);  // command numbers past Z
           b[i + 5] = 0x00;
         }
       },
       true},
      {"tempo and speed of zero, slides to the limits",
       [](Image& b) {
         b[0x31] = 0, b[0x32] = 0;
         size_t start = pattern_start(b, 0) + 2;
         // The first row plays a note on channel 0 with command T and 0x01. The second slides
         // channel 0 down with E and 0xDF, and gives channel 1 the command S with 0xEF, the
         // longest pattern delay.
         const uint8_t row[] = {0xA0, 0x00, 0x01, 0x14, 0x01, 0x00, 0x80, 0x05, 0xDF, 0x81, 0x13, 0xEF, 0x00};
         for (size_t i = 0; i < sizeof row && start + i < b.size(); ++i) b[start + i] = row[i];
       },
       true},
  };
  for (const Case& c : cases) {
    // Every case on a machine of its own, with all of its memory free.
    auto machine = std::make_unique<testing_support::TestPc>();
    // Works on the machine just created, so it has to come after it and before the module is
    // placed in memory.
    shrink_program();
    sp::reset_player();
    Image image = s3m::write(busy_module());
    c.corrupt(image);
    EXPECT_EQ(play_a_second(image), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_NE(sp::last_load_error(), sp::LoadError::None) << c.what;
    }
  }
  // The machines of the cases are gone by now, so the binding goes back to the fixture's own
  // before it is used again.
  machine::bind_pc(&test_pc.machine.pc);
}

}  // namespace
}  // namespace player_test
