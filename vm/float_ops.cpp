#include "vm/float_ops.h"

#include <cfenv>

namespace vm {

void init_float_environment() {
    std::fesetenv(FE_DFL_ENV);
}

}  // namespace vm
