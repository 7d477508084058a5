// The show's song as a module: instruments, patterns and order list put together.
#pragma once

#include <cstdint>
#include <vector>

#include "s3m_writer.h"

namespace song {

s3m::Module compose();

// The file image of the song, sized so that the show's loader reads all of it: the loader takes
// a last read of fewer than 68 bytes (after whole 32 KB reads) for a failed one.
std::vector<uint8_t> song_file();

}  // namespace song
