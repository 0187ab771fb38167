// Starting the virtual machine at the image's boot entry, and restarting it at
// the throw entry when a signal becomes a Forth exception.
#pragma once

#include "vm/types.h"

namespace startup {

// The loaded image (its header), for the whole run.
extern vm::Cell* morvak_header;

// Stacks for an activation entered at the throw entry; the regular stacks may be
// the very thing that faulted. The throw code goes into cell 7 of the data
// stack; cell 8, the one the engine reads when that code is popped (the engine
// keeps the top item in a register and reloads it from the cell above), holds
// the host's signal detail (host::signal_detail), so that a throw entry that
// wants it takes ( detail code ) and one that does not sees the code alone;
// cell 9 is the spare read when the detail is popped too.
extern vm::Cell signal_data_stack[10];
extern vm::Cell signal_return_stack[8];
extern vm::Float signal_fp_stack[1];

// Pushes the n cells (cells[0] ends on top), installs the signal handlers and runs
// the image from its boot entry; returns the value of the HALT that ends it.
vm::Cell go_forth(vm::Cell* image, int n, const vm::Cell* cells);

}  // namespace startup
