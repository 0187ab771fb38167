/*
 * Reports start-up failures on standard error and ends the process. Both message functions finish
 * in fatal, which restores the terminal before it exits or, in a fuzz build with a jump target
 * set, jumps there.
 */
#include "startup/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/services.h"
#include "startup/options.h"

namespace startup {

#if MORVAK_FUZZ
std::jmp_buf* fatal_return = nullptr;
int fatal_status = 0;
#endif

void fail(int status, const char* format, ...) {
    std::fprintf(stderr, "%s: ", progname);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    fatal(status);
}

void out_of_memory() { fail(1, "%s\n", std::strerror(ENOMEM)); }

void fatal(int status) {
#if MORVAK_FUZZ
    if (fatal_return != nullptr) {
        // Stored before the jump, since longjmp itself delivers only the 1.
        fatal_status = status;
        std::longjmp(*fatal_return, 1);
    }
#endif
    host::restore_terminal();
    std::exit(status);
}

}  // namespace startup
