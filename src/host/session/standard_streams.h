// The standard streams of both programs. A descriptor closed at the start would be the number
// the next file opens with (the WAV file as descriptor 1, taking the program's last words), so
// each closed one is opened on /dev/null first. A reader that goes away must not kill a render
// half way through its files: SIGPIPE is ignored and the write error is seen instead.
#pragma once

namespace host {

// Before any file is opened.
void settle_standard_streams();

// Flushes stdout; false, with one line on stderr from `program`, when anything written to it was
// lost (a full disk, a reader gone).
bool standard_output_written(const char* program);

}  // namespace host
