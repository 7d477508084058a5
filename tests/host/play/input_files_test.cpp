// What korvadin-play takes as a module file or a list of them: regular files only, read no
// further than the limit, and directories as their .s3m files in order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/play/module_file.h"
#include "host/play/module_list.h"
#include "play_fixture.h"

namespace play_test {
namespace {

TEST(InputFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  testing_support::ScratchDirectory directory;
  directory.write("song.s3m", s3m::write(one_channel_module()));
  std::filesystem::create_directory(directory.file("folder.s3m"));
  ASSERT_EQ(mkfifo(directory.file("pipe.s3m").c_str(), 0600), 0);
  // Sparse: a gigabyte that takes no room, and would take a second to read.
  int huge = open(directory.file("huge.s3m").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(huge, 0);
  ASSERT_EQ(ftruncate(huge, off_t(1) << 30), 0);
  close(huge);
  struct Case {
    std::string path;
    std::string reason;  // empty: read
  };
  const Case cases[] = {
      {directory.file("song.s3m"), ""},
      {directory.file("folder.s3m"), "is a directory"},
      {directory.file("pipe.s3m"), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {directory.file("huge.s3m"), "too large for a module (more than 32 MiB)"},
      {directory.file("missing.s3m"), "cannot read it (No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_EQ(host::read_file_bytes(c.path, bytes, reason), c.reason.empty()) << c.path;
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.path;
    if (c.reason.empty()) {
      EXPECT_EQ(bytes, directory.read("song.s3m"));
    }
  }
}

TEST(InputFiles, DirectoriesGiveTheirModulesSorted) {
  testing_support::ScratchDirectory directory;
  std::filesystem::create_directories(directory.file("set/empty"));
  for (const char* name : {"set/b.s3m", "set/A.S3M", "set/c.s3m", "set/notes.txt", "loose.s3m"})
    directory.write(name, {1, 2, 3});
  std::vector<host::ListEntry> entries = host::expand_inputs(
      {directory.file("loose.s3m"), directory.file("set"), directory.file("set/empty"), directory.file("gone.s3m")});
  std::vector<std::string> paths, errors;
  for (const host::ListEntry& entry : entries) {
    paths.push_back(entry.path.substr(directory.path().size() + 1));
    errors.push_back(entry.error);
  }
  EXPECT_EQ(paths,
            (std::vector<std::string>{"loose.s3m", "set/A.S3M", "set/b.s3m", "set/c.s3m", "set/empty", "gone.s3m"}));
  // The missing file is the reader's to refuse, in its turn.
  EXPECT_EQ(errors, (std::vector<std::string>{"", "", "", "", "a directory with no .s3m module in it", ""}));

  std::vector<std::string> wavs =
      host::wav_file_names({{"a/song.s3m", ""}, {"b/song.s3m", ""}, {"song-2.s3m", ""}, {"tune.S3M", ""}}, "out");
  EXPECT_EQ(wavs, (std::vector<std::string>{"out/song.wav", "out/song-2.wav", "out/song-2-2.wav", "out/tune.wav"}));
}

}  // namespace
}  // namespace play_test
