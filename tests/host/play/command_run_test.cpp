// korvadin-play as a user runs it: what it refuses, how it says so, and its exit status.
#include <algorithm>
#include <filesystem>

#include "play_fixture.h"
#include "support/wav_file.h"

namespace play_test {
namespace {

// Starts the built player through a shell command for each case and judges it from outside, by its
// exit status, its printed text and the files it leaves. The tests build small S3M modules in
// memory, put them in the fixture's scratch directory, pass the paths to the player, then read
// back the WAV or trace. Status 1 stands for a module or output that failed, 2 for a command line
// that was refused. Most checks go through run(); a few call run_command directly, where the
// streams must stay apart or a prefix must come before the program.
const std::string& player() { return testing_support::PLAY_PROGRAM; }

// Seconds of sound in a WAV written by --wav.
double wav_seconds(const std::vector<uint8_t>& bytes) {
  // Divides by the mixer's rate, not by a rate taken from the header, so it holds only for files
  // written at that rate.
  return double(testing_support::read_wav(bytes).frames()) / testing_support::MIXER_RATE_HZ;
}

class Command : public PlayFixture {
 protected:
  // Standard error is merged into the output, so checks on the text and on its number of lines
  // cover both streams. The arguments are pasted in unquoted, so the shell splits them at spaces
  // and a path with a space would become two arguments.
  int run(const std::string& arguments, std::string* output) {
    return testing_support::run_command(player() + " " + arguments + " 2>&1", output);
  }
};

TEST_F(Command, UnusableFilesAreNamedWithTheReason) {
  s3m::Module no_pattern = one_channel_module();
  // The list has entries, but none of them is the number of a pattern, so there is nothing to
  // start on although the file itself is well formed.
  no_pattern.orders = {s3m::ORDER_MARKER, s3m::ORDER_END};
  std::vector<uint8_t> cut = s3m::write(one_channel_module());
  // Offset 0x20 holds the number of orders as a 16-bit little-endian value. Two bytes of 0xFF make
  // it 65,535, while the rest of the file stays as written.
  cut[0x20] = cut[0x21] = 0xFF;  // an order list far longer than the file
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  // An empty file must get the same reason as one full of text: too short to hold a signature
  // counts as not being a module.
  const Case cases[] = {
      {"text.s3m", std::vector<uint8_t>(200, 'x'), "not an S3M module"},
      {"empty.s3m", {}, "not an S3M module"},
      {"markers.s3m", s3m::write(no_pattern), "the order list has no pattern to play"},
      {"cut.s3m", cut, "order list or parapointer tables run past the end of the file"},
  };
  for (const Case& c : cases) {
    std::string path = write_module(c.name, c.bytes);
    std::string output;
    // A bad file gives status 1, which keeps it apart from the 2 of a bad command line.
    EXPECT_EQ(run(path + " --headless --wav " + directory.file("out.wav"), &output), 1) << c.name;
    EXPECT_NE(output.find("korvadin-play: " + path + ": " + c.reason), std::string::npos) << output;
    // One newline in the merged output means one message and nothing after it; the usage text must
    // not follow when the file, not the command line, is at fault.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  }
  std::string output;
  // Nothing creates this file, so the failure comes from opening it rather than from its contents.
  EXPECT_EQ(run(directory.file("missing.s3m") + " --headless --wav " + directory.file("out.wav"), &output), 1);
  EXPECT_NE(output.find("missing.s3m: cannot read it"), std::string::npos) << output;
}

TEST_F(Command, BadOptionsShowTheUsage) {
  std::string path = write_module("song.s3m", s3m::write(one_channel_module()));
  struct Case {
    const char* arguments;
    const char* says;
  };
  // Several values sit just past a limit: 18 is one above the last rate index, 16 one above the
  // last interrupt line. The value 0x10 is there because C's own number parsing would take it as
  // 16. An option after --wav must not be swallowed as its file name. The later entries join
  // options that are each well formed but do not go together.
  const Case cases[] = {
      {"--rate 18", "--rate needs an index from 0 to 17 or a rate in Hz"},
      {"--device soundcard", "unknown device 'soundcard'"},
      {"--seconds -1", "--seconds needs a positive number"},
      {"--seconds 0x10", "--seconds needs a positive number"},
      {"--irq 16", "--irq needs a line from 2 to 15"},
      {"--bogus", "unknown option '--bogus'"},
      {"--port zz", "--port needs a hexadecimal port"},
      {"--headless", "--headless plays nothing aloud"},
      {"--wav --headless", "--wav needs a file name"},
      {"--device sb --irq 0", "--irq: a card's line is 2 to 15"},
      {"--device gus --port 378", "--port: a card sits at 200 to 2F0"},
      {"--device lpt --port 3BC", "the lpt output has its fixed place"},
      {"--wav a.wav --wav-dir out", "give one of them"},
      {"second.s3m --wav a.wav", "--wav writes one module's file"},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(run(path + " " + c.arguments, &output), 2) << c.arguments;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the program's name comes first in the output.
    EXPECT_EQ(output.rfind("korvadin-play: ", 0), 0u) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << ": " << output;
    EXPECT_NE(output.find("usage: korvadin-play"), std::string::npos) << c.arguments;
  }
  std::string output;
  // Asking for the usage is a success, while giving no module at all is a mistake in the command
  // line and ends with 2.
  EXPECT_EQ(run("--help", &output), 0);
  EXPECT_EQ(run("", &output), 2);
}

TEST_F(Command, RatesInHzAndModulesAfterTheEndOfOptions) {
  // The module is passed after a bare --, which ends the options, so what follows is taken as a
  // module.
  std::string dashed = write_module("--odd.s3m", s3m::write(one_channel_module()));
  std::string output;
  ASSERT_EQ(run("--rate 44100 --headless --seconds 0.5 --trace " + directory.file("t.txt") + " -- " + dashed, &output),
            0)
      << output;
  // The whole output is compared, so the notice about the rate must be the only thing printed. The
  // table's rate is 1,000,000 / 23 = 43,478 Hz.
  EXPECT_EQ(output, "korvadin-play: --rate 44100: the nearest rate of the player's table is 43,478 Hz (index 17)\n");
  // In stereo the two sides share the rate, so the trace shows 43,478 / 2 = 21,739.
  EXPECT_EQ(read_lines(directory.file("t.txt"))[0], "# rate 21739 stereo 1 channels 1");
  // A rate of the table is taken without a word.
  ASSERT_EQ(
      run("--rate 22222 --mono --headless --seconds 0.5 --trace " + directory.file("t.txt") + " -- " + dashed, &output),
      0)
      << output;
  EXPECT_EQ(output, "");
  // With --mono the rate is not halved. Both runs trace to the same file, so finding the new rate
  // on the first line also shows that the second run replaced the old trace instead of adding to
  // it.
  EXPECT_EQ(read_lines(directory.file("t.txt"))[0], "# rate 22222 stereo 0 channels 1");
}

TEST_F(Command, AListPlaysWhatItCanAndNamesWhatItCannot) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  std::string first = write_module("first.s3m", s3m::write(module));
  // One call makes both set and the empty directory inside it, which must exist before the files
  // below are written.
  std::filesystem::create_directories(directory.file("set/empty"));
  directory.write("set/b.s3m", std::vector<uint8_t>(300, 'x'));  // garbage
  directory.write("set/a.s3m", s3m::write(module));
  std::filesystem::create_directory(directory.file("set/c.s3m"));  // a directory by the name of a module
  directory.write("set/d.s3m", s3m::write(module));
  std::string output;
  // Good and bad entries are mixed on purpose. The device /dev/zero has no end, so it must be
  // turned away by its type and not read. Status 1 reports that something failed even though three
  // modules were rendered.
  EXPECT_EQ(run(first + " " + directory.file("set") + " " + directory.file("set/empty") + " /dev/zero " +
                    directory.file("missing.s3m") + " --headless --seconds 0.5 --wav-dir " + directory.file("out"),
                &output),
            1);
  // An exact comparison fixes the order of the messages: the arguments as given, with b before c
  // inside the directory. It also shows that the modules that play add no text of their own.
  EXPECT_EQ(output,
            "korvadin-play: " + directory.file("set/b.s3m") + ": not an S3M module (no SCRM signature)\n" +
                "korvadin-play: " + directory.file("set/c.s3m") + ": is a directory, not a module\n" +
                "korvadin-play: " + directory.file("set/empty") + ": a directory with no .s3m module in it\n" +
                "korvadin-play: /dev/zero: is not a regular file (a device, a pipe or a socket), not a module\n" +
                "korvadin-play: " + directory.file("missing.s3m") + ": cannot read it (No such file or directory)\n");
  // Each output takes its module's name and lands directly in out, also for modules found inside
  // set. The test does not make out itself, so the player has to.
  for (const char* name : {"out/first.wav", "out/a.wav", "out/d.wav"})
    EXPECT_NEAR(wav_seconds(directory.read(name)), 0.5, 0.01) << name;
  // A refused module must not leave an empty or partial WAV behind.
  EXPECT_FALSE(std::filesystem::exists(directory.file("out/b.wav")));

  // What a list of several cannot do, said before anything plays.
  struct Case {
    std::string options;
    std::string says;
  };
  // The 4 are a, b, c and d: entries are counted by name, before the garbage file and the
  // directory called c.s3m are found to be unusable.
  for (const Case& c : {Case{"--wav " + directory.file("one.wav"), "--wav writes one module's file, and there are 4"},
                        Case{"--loop --wav-dir " + directory.file("out"), "would render the list for ever"}}) {
    EXPECT_EQ(run(directory.file("set") + " --headless " + c.options, &output), 2) << c.options;
    EXPECT_EQ(output.rfind("korvadin-play: ", 0), 0u) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    // Status 2 comes here with a single line, unlike the bad options above, which also bring the
    // usage text.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  }
  EXPECT_FALSE(std::filesystem::exists(directory.file("one.wav")));
}

TEST_F(Command, InfoDescribesModulesWithoutPlayingThem) {
  s3m::Module module = one_channel_module();
  module.title = "Signed test";
  // Marks the samples as signed, which --info must report as a conversion on the sample's line.
  module.file_format = s3m::FORMAT_SIGNED;
  module.samples[0].name = "square";
  std::string made = write_module("made.s3m", s3m::write(module));
  std::string garbage = write_module("garbage.s3m", std::vector<uint8_t>(300, 'x'));
  std::string song = std::string(KORVADIN_DATA_DIR) + "/korvadin.000";
  std::string output;
  // Standard error goes to a file of its own here, so run() is not used: the descriptions must be
  // on standard output and the complaint only on standard error.
  ASSERT_EQ(
      testing_support::run_command(
          player() + " --info " + song + " " + garbage + " " + made + " 2>" + directory.file("errors.txt"), &output),
      1);
  EXPECT_EQ(read_lines(directory.file("errors.txt")),
            std::vector<std::string>{"korvadin-play: " + garbage + ": not an S3M module (no SCRM signature)"});
  // The spaces and line ends inside these strings are part of the check, since they pin the
  // columns of the table. A length is shown twice: the clock form drops the fraction and the
  // bracket rounds to a tenth, so 127.1 s reads 2:07 and 3.8 s reads 0:03.
  for (const char* line :
       {"  title        korvadin\n", "  channels     15 channels: 1L 2R 3L 4R 5R 6L 7L 8R",
        "  orders       24 (+ skipped, - end): 0 + 1 2 3 4 + 5", "  instruments  12\n",
        "  length       2:07 (127.1 s), then it repeats from order 2 row 0\n",
        "   1  kick                             6736  -                 54  16000\n", "  title        Signed test\n",
        "  length       0:03 (3.8 s), then it repeats from order 0 row 0",
        "   1  square                           4000  0-4000            40   8363  signed to unsigned\n",
        "  message      square\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
}

TEST_F(Command, ModulesThatCannotBeReadByTheUserAreNamed) {
  // Root reads any file: the player runs as nobody where the test runs as root.
  std::string as_user = getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // The player may run as a different user from the one that made these directories, so it needs
  // the right to enter the first and to write in out.
  std::filesystem::permissions(directory.path(), std::filesystem::perms::all);
  std::filesystem::create_directory(directory.file("out"));
  std::filesystem::permissions(directory.file("out"), std::filesystem::perms::all);
  std::string good = write_module("good.s3m", s3m::write(one_channel_module()));
  std::string locked = write_module("locked.s3m", s3m::write(one_channel_module()));
  std::filesystem::permissions(good, std::filesystem::perms::all);
  // With no permission bits at all, even the owner is refused, so the test works the same when it
  // is not run as root.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::string output;
  // The prefix that changes the user has to stand before the program's name, which run() has no
  // place for.
  EXPECT_EQ(testing_support::run_command(as_user + player() + " " + locked + " " + good +
                                             " --headless --seconds 0.5 --wav-dir " + directory.file("out") + " 2>&1",
                                         &output),
            1);
  // Only the locked file is named, so the readable one after it was still handled and added no
  // message.
  EXPECT_EQ(output, "korvadin-play: " + locked + ": cannot read it (Permission denied)\n");
}

TEST_F(Command, WriteErrorsAreNotIgnored) {
  std::string path = write_module("song.s3m", s3m::write(one_channel_module()));
  // Writes to /dev/full fail as on a full disk, which covers the first two. The third fails
  // earlier, because no directory can be made beneath something that is not a directory.
  for (const char* output_option : {"--trace /dev/full", "--wav /dev/full", "--wav-dir /dev/full/x"}) {
    std::string output;
    EXPECT_EQ(run(path + " --headless --seconds 1 " + output_option, &output), 1) << output_option;
    EXPECT_NE(output.find("cannot"), std::string::npos) << output;
  }
}

TEST_F(Command, SignalsEndItWithTheStatusShellsExpect) {
  // Live through the dummy audio driver, playing on for ever: only the signal ends it.
  std::string path = write_module("song.s3m", s3m::write(one_channel_module()));
  struct Case {
    const char* signal;
    int status;
  };
  // Shells report death by a signal as 128 plus its number: INT is 2, TERM is 15 and HUP is 1.
  for (const Case& c : {Case{"INT", 130}, Case{"TERM", 143}, Case{"HUP", 129}}) {
    std::string output;
    // The signal is sent after one second. Without --preserve-status, timeout would return its own
    // 124 and hide the status being tested.
    EXPECT_EQ(testing_support::run_command(std::string("timeout --preserve-status -s ") + c.signal + " 1 " + player() +
                                               " " + path + " --loop 2>&1",
                                           &output),
              c.status)
        << c.signal << ": " << output;
  }
}

TEST_F(Command, WritesTheSongToWav) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  std::string path = write_module("song.s3m", s3m::write(module));
  std::string wav = directory.file("song.wav");
  std::string output;
  // No --seconds is given, so the length measured below is where the player itself ends the song.
  ASSERT_EQ(run(path + " --headless --wav " + wav, &output), 0) << output;
  std::vector<uint8_t> bytes = directory.read("song.wav");
  // Must come before the subtraction below, which is unsigned and would wrap round for a file
  // shorter than its header.
  ASSERT_GT(bytes.size(), 44u);
  // Two channels of 16 bits make 4 bytes a frame, so one second is 176,400 bytes. The expected
  // length is 83,328 frames at about 21,739 a second, or 3.833 s.
  double seconds = double(bytes.size() - 44) / (44100 * 4);
  // 192 ticks of 434 frames at the Sound Blaster Pro's 43,478 bytes a second in stereo.
  EXPECT_NEAR(seconds, 192 * 434 / (1e6 / 23 / 2), 0.002);
}

TEST_F(Command, EveryDeviceRendersTheShowsSongToItsEnd) {
  // Capped at 200 s: a device on which the song does not advance would never reach its end.
  const std::string song = std::string(KORVADIN_DATA_DIR) + "/korvadin.000 --headless --seconds 200 --wav ";
  std::string output;
  ASSERT_EQ(run(song + directory.file("sbpro.wav"), &output), 0) << output;
  const double sbpro_seconds = wav_seconds(directory.read("sbpro.wav"));
  ASSERT_GT(sbpro_seconds, 60);
  // Ending below 199 shows that the song stopped by itself and not at the cap of 200. The other
  // devices are measured against this length, so it has to be sound first.
  ASSERT_LT(sbpro_seconds, 199);
  // The UltraSound's ticks are whole 80-microsecond counts, the timer-driven outputs' samples
  // whole timer clocks: both within 0.5 %.
  for (const char* device : {"sb", "gus", "lpt", "speaker", "opl"}) {
    std::string wav = directory.file(std::string(device) + ".wav");
    ASSERT_EQ(run(song + wav + " --device " + device, &output), 0) << device << output;
    testing_support::Sound sound = testing_support::read_wav(directory.read(std::string(device) + ".wav"));
    // For a song of about 127 s, 0.5 % allows a difference of roughly 0.6 s.
    EXPECT_NEAR(wav_seconds(directory.read(std::string(device) + ".wav")) / sbpro_seconds, 1.0, 0.005) << device;
    // The right length alone would also pass for a device that falls silent midway, so the
    // quietest stretch must still be audible.
    EXPECT_GT(testing_support::quietest_window_db(sound, 1, sbpro_seconds - 5, 5), -40) << device;
  }
}

TEST_F(Command, PortAndLineMoveTheCard) {
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  std::string path = write_module("song.s3m", s3m::write(module));
  for (const char* card :
       {"--device gus --port 210 --irq 2", "--device sb --port 260 --irq 15", "--device sbpro --port 230 --irq 9"}) {
    std::string output;
    // The same WAV is written again for each card, so the success of this run is asserted before
    // the file is read.
    ASSERT_EQ(run(path + " " + card + " --headless --seconds 1 --wav " + directory.file("card.wav"), &output), 0)
        << card << output;
    testing_support::Sound sound = testing_support::read_wav(directory.read("card.wav"));
    // The edges of the second are left out so that the start and end of playback do not affect the
    // level.
    EXPECT_GT(testing_support::level_db(sound.stretch(0.1, 0.9).mono()), -40) << card;
  }
}

TEST_F(Command, AModuleTakesWhatConventionalMemoryHasFree) {
  // Six hundred kilobytes of samples (more than 640 KB of memory leaves beside the player) fit in
  // the 736 KB that DOS has when the video windows are not needed; two samples more do not, and
  // the error gives both sizes. --info says which, before anything plays.
  s3m::Module module = one_channel_module();
  module.patterns[0].rows[0][0] = cell(s3m::note(4, 0), 40);
  s3m::Sample big = module.samples[0];
  // A constant value is enough, as these samples are there only for their size.
  big.data.assign(60000, 0x80);
  // The copy brings along the loop of the short sample it was made from, so the loop is cleared to
  // leave plain data.
  big.loop = false;
  big.loop_end = 0;
  for (int i = 0; i < 10; ++i) module.samples.push_back(big);
  std::vector<uint8_t> fits = s3m::write(module);
  ASSERT_GT(fits.size(), 600000u);
  std::string output;
  std::string path = write_module("big.s3m", fits);
  ASSERT_EQ(run(path + " --info", &output), 0) << output;
  // The size taken is that of the file. The amount free is left out of the match, so the test does
  // not depend on the player's own use of memory.
  EXPECT_NE(output.find("memory       fits: takes " + std::to_string(fits.size()) + " of the "), std::string::npos)
      << output;
  ASSERT_EQ(run(path + " --headless --seconds 1 --wav " + directory.file("big.wav"), &output), 0) << output;
  EXPECT_GT(testing_support::level_db(testing_support::read_wav(directory.read("big.wav")).stretch(0.1, 0.9).mono()),
            -40);

  // Twelve samples make 720,000 bytes, still under 736 KB, which is 753,664. The refusal therefore
  // depends on what is already in use beside the module.
  module.samples.push_back(big);
  module.samples.push_back(big);
  std::vector<uint8_t> too_big = s3m::write(module);
  path = write_module("bigger.s3m", too_big);
  // Describing a module that does not fit still succeeds with 0; only the attempt to play it below
  // ends with 1.
  ASSERT_EQ(run(path + " --info", &output), 0) << output;
  EXPECT_NE(output.find("memory       does not fit: needs " + std::to_string(too_big.size()) + " bytes"),
            std::string::npos)
      << output;
  EXPECT_EQ(run(path + " --headless --seconds 1 --wav " + directory.file("bigger.wav"), &output), 1);
  EXPECT_NE(
      output.find(path + ": too large: the module needs " + std::to_string(too_big.size()) + " bytes of memory, and "),
      std::string::npos)
      << output;
  EXPECT_NE(output.find(" bytes of conventional memory are free"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace
}  // namespace play_test
