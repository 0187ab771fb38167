#include "startup/exit_flush.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/standard_streams.h"
#include "startup/options.h"

namespace startup {

vm::Cell flush_at_exit(vm::Cell status) {
    int error = 0;
    if (std::fflush(stdout) != 0) error = errno;
    // A flush that failed earlier, its ior dropped, left the error indicator set.
    else if (std::ferror(stdout)) error = host::stdout_flush_error();
    else return status;
    std::fprintf(stderr, "%s: error writing standard output: %s\n", progname, std::strerror(error));
    return status == 0 ? 1 : status;
}

}  // namespace startup
