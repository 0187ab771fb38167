// Host services behind the primitives of the console, commands, pipes, the
// environment, memory and clocks. Failures come back as iors (see host/files.h).
#pragma once

#include <cstdio>

#include "vm/types.h"

namespace host {

// Puts the terminal back into the mode it had before a keyboard primitive changed
// it; does nothing when it was not changed. Async-signal-safe.
void restore_terminal();
// For a stop (SIGTSTP): puts the terminal's own mode back, and resume_terminal,
// when the process goes on, enters the keyboard mode again if a key was being
// waited for. Async-signal-safe.
void suspend_terminal();
void resume_terminal();

// CONSOLE-KEY: flushes stdout and waits for one byte from the keyboard, read
// without echo and line editing while it waits; from stdin as it is when stdin is
// not a terminal. At the end of the input (or when reading fails) the result is 4,
// the code a terminal sends for Ctrl-D, so the end looks the same on a pipe as on
// the keyboard.
//
// The line editor's calls (x 1 or 2; any other x is KEY's) leave the terminal in the keyboard mode,
// so that keys typed while it draws the line are neither echoed nor taken as
// line-editing keys by the terminal; the next call of CONSOLE-KEY? or of
// KEY's CONSOLE-KEY, or the end of the process, puts the mode back. With
// x = 2 the wait also ends when the process was continued after a stop (Ctrl-Z,
// then fg) or the terminal was resized since such a call last returned: the
// result is then continued_key or resized_key, and the editor draws its line
// again. KEY never sees them.
enum class KeyCall { plain = 0, editing = 1, editing_with_changes = 2 };
vm::Cell console_key(KeyCall call);
constexpr vm::Cell end_of_input_key = 4;
constexpr vm::Cell continued_key = -1;
constexpr vm::Cell resized_key = -2;
// CONSOLE-KEY?: flushes stdout and tells, without waiting, whether CONSOLE-KEY
// would return at once (also true at the end of the input, where it gives 4).
bool console_key_ready();

// A host result with its ior.
struct Outcome {
    vm::Cell value;
    vm::Cell ior;
};

Outcome run_command(const char* cmd, vm::UCell len);
// GETENV: the value's address, and its length; 0 0 when the variable is unset.
struct Text {
    const char* addr;
    vm::UCell length;
};
Text get_env(const char* name, vm::UCell len);
Outcome open_pipe(const char* cmd, vm::UCell len, vm::Cell fam);
// A stream that is not open gives n = -1 and the ior of EBADF.
Outcome close_pipe(std::FILE* f);

// TIME&DATE: second, minute, hour, day, month, year of the local time.
void time_and_date(vm::Cell out[6]);
// The time of day in microseconds, as timeval2us counts it.
vm::UDCell usec_clock();
// MS: waits n milliseconds; returns at once for n <= 0.
void wait_ms(vm::Cell n);

// The memory blocks of ALLOCATE, REALLOC and FREE. A block that ALLOCATE or
// REALLOC did not hand out, or that was freed already, is refused with the ior
// of EINVAL and left alone.
Outcome allocate(vm::UCell size);
Outcome reallocate(void* block, vm::UCell size);
vm::Cell release(void* block);

Text error_text(vm::Cell n);
Text signal_text(vm::Cell n);
// LINE-TERMINATOR: the one-byte buffer, freshly holding a line feed.
const char* line_terminator();

}  // namespace host
