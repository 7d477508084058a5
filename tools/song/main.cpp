// make_song OUT.s3m: composes the show's song and writes it.
#include <cstdio>
#include <exception>
#include <fstream>

#include "song.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_song OUT.s3m\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> image = song::song_file();
    // The song is composed before the file is opened, so an exception while composing leaves an
    // existing output file as it was.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffered bytes, so the check below also catches errors that appear late.
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_song: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_song: %s\n", error.what());
    return 1;
  }
  return 0;
}
