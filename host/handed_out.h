// The memory blocks, streams and directory streams the engine has handed to the
// image and that are still live. Freeing or closing one twice, or one that was
// never handed out, is refused with an ior instead of reaching the C library,
// which would abort the process or corrupt its heap.
#pragma once

#include <unordered_set>

#include "vm/types.h"

namespace host {

// The cells the image holds for them: addresses and ids as numbers.
class HandedOut {
public:
    // Records id; false (and nothing recorded) when memory runs out.
    bool add(vm::Cell id);
    // Forgets id; false when id is not live.
    bool remove(vm::Cell id);
    // Records to in place of from, which must be live; needs no memory.
    void replace(vm::Cell from, vm::Cell to);
    bool contains(vm::Cell id) const { return live_.count(id) != 0; }

private:
    std::unordered_set<vm::Cell> live_;
};

// ALLOCATE and REALLOC blocks not yet freed.
HandedOut& memory_blocks();
// Streams not yet closed: the three standard streams from the start, then
// every file and pipe opened.
HandedOut& open_streams();
// Directory streams not yet closed.
HandedOut& open_directories();

}  // namespace host
