#include "startup/exit_flush.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "startup/options.h"

namespace startup {

vm::Cell flush_at_exit(vm::Cell status) {
    if (std::fflush(stdout) == 0) return status;
    std::fprintf(stderr, "%s: error writing standard output: %s\n", progname, std::strerror(errno));
    return status == 0 ? 1 : status;
}

}  // namespace startup
