// Host signals turned into Forth exceptions or an orderly exit, and the terminal
// size read from the environment.
#pragma once

#include "vm/types.h"

namespace host {

// Terminal size read by TERMINAL-SIZE; set once at boot by get_winsize.
extern vm::Cell rows, cols;

}  // namespace host
