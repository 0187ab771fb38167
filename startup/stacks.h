// The four stacks, each mapped between two inaccessible guard pages, so that
// running off either end faults at once instead of overwriting whatever lies
// next to it, and the fault can be told apart from any other invalid address.
#pragma once

#include <cstddef>

#include "vm/types.h"

namespace startup {

// The stacks in the order of the header's sizes and bases.
enum class Stack { data = 0, fp = 1, ret = 2, locals = 3 };

// The page size of the stacks' mappings and guard pages.
std::size_t stack_page_size();

// Maps a stack of size bytes (a multiple of 8) and returns its base, the lowest
// address of the area. The area ends where the upper guard page begins; below
// the base the mapping is padded to whole pages down to the lower guard page.
// Prints the start-up trace line with --debug; on failure the host's error text
// and status 1.
vm::Byte* map_stack(Stack which, vm::UCell size);

// The throw code for a fault at addr: the overflow or underflow code of the
// stack whose guard page holds addr, -9 for any other address. Safe to call
// from a signal handler: it reads only what map_stack wrote.
vm::Cell fault_throw_code(const void* addr);

// Unmaps every stack mapped so far (the loader's fuzz driver gives back what
// each input allocated; the engine itself never frees its stacks).
void release_stacks();

}  // namespace startup
