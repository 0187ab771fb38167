// Host services behind the primitives of the console, commands, pipes, the
// environment, memory and clocks.
#pragma once

#include "vm/types.h"

namespace host {

// Puts the terminal back into the mode it had before a keyboard primitive changed
// it; does nothing when it was not changed. Async-signal-safe.
void restore_terminal();

}  // namespace host
