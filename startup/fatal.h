// The one way the start-up code ends the process: after a failure's message, and
// after --version. A build that wants start-up failures back as returns (a fuzz
// driver, say) replaces this one function with a non-local jump.
#pragma once

#if MORVAK_FUZZ
#include <csetjmp>
#endif

namespace startup {

[[noreturn]] void fatal(int status);

#if MORVAK_FUZZ
// The fuzz build: while this is set, fatal() records the status and jumps here
// instead of ending the process.
extern std::jmp_buf* fatal_return;
extern int fatal_status;
#endif

}  // namespace startup
