// Writes an RGB frame as a PNG file.
#pragma once

#include <string>

#include "machine/frame.h"

namespace host {

// Returns false (with a line that says what went wrong in `error`) when the file cannot be
// written; the name then keeps what it had.
bool write_png(const std::string& path, const machine::Frame& frame, std::string* error = nullptr);

}  // namespace host
