// The three standard streams as the process found them, and what became of the
// standard output's failures.
#pragma once

namespace host {

// A standard descriptor (0, 1, 2) that the parent left closed is held by
// /dev/null opened the other way round: no file the image opens can take its
// number (output meant for the standard output would land in that file), and
// using the stream still fails, with EBADF. Call before anything is opened.
void hold_closed_standard_descriptors();

// The error number of the last flush of the standard output that failed
// (FLUSH-FILE, whose ior the image may drop), 0 if none did.
int stdout_flush_error();
void note_stdout_flush_error(int e);

}  // namespace host
