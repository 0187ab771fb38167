#include "startup/fatal.h"

#include <cstdlib>

#include "host/services.h"

namespace startup {

#if MORVAK_FUZZ
std::jmp_buf* fatal_return = nullptr;
int fatal_status = 0;
#endif

void fatal(int status) {
#if MORVAK_FUZZ
    if (fatal_return != nullptr) {
        fatal_status = status;
        std::longjmp(*fatal_return, 1);
    }
#endif
    host::restore_terminal();
    std::exit(status);
}

}  // namespace startup
