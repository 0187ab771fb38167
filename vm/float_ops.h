// Floating-point helpers for the float primitives.
#pragma once

#include "vm/types.h"

namespace vm {

// Sets the process's floating-point environment once at start-up: round to
// nearest, every exception masked.
void init_float_environment();

}  // namespace vm
