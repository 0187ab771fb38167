// The one way the start-up code ends the process: fail() after a failure, fatal()
// after the two outputs that carry no program name (--version and the format
// mismatch). A build that wants start-up failures back as returns (a fuzz driver,
// say) replaces fatal() with a non-local jump.
#pragma once

#if MORVAK_FUZZ
#include <csetjmp>
#endif

namespace startup {

// Prints the program name, ": " and the message (a printf format) on the standard
// error stream, then ends the process with status, so that every start-up failure
// reads the same.
[[noreturn]] void fail(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The message of an allocation that failed: the host's text for ENOMEM, as perror
// prints it, and status 1.
[[noreturn]] void out_of_memory();

// Ends the process with status, the message already printed.
[[noreturn]] void fatal(int status);

#if MORVAK_FUZZ
// The fuzz build: while this is set, fatal() records the status and jumps here
// instead of ending the process.
extern std::jmp_buf* fatal_return;
extern int fatal_status;
#endif

}  // namespace startup
