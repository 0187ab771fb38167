#include "startup/fatal.h"

#include <cstdlib>

#include "host/services.h"

namespace startup {

void fatal(int status) {
    host::restore_terminal();
    std::exit(status);
}

}  // namespace startup
