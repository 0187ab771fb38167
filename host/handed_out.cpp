#include "host/handed_out.h"

#include <cstdio>
#include <new>

namespace host {

bool HandedOut::add(vm::Cell id) {
    try {
        live_.insert(id);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool HandedOut::remove(vm::Cell id) { return live_.erase(id) != 0; }

void HandedOut::replace(vm::Cell from, vm::Cell to) {
    // The node is moved over, not allocated again, so this cannot fail.
    auto node = live_.extract(from);
    node.value() = to;
    live_.insert(std::move(node));
}

// Made once and never destroyed, like every other buffer of the engine: a
// block may still be freed while the process ends.
HandedOut& memory_blocks() {
    static HandedOut* blocks = new HandedOut;
    return *blocks;
}

HandedOut& open_streams() {
    static HandedOut* streams = [] {
        auto* s = new HandedOut;
        for (std::FILE* f : {stdin, stdout, stderr}) s->add(vm::to_cell(f));
        return s;
    }();
    return *streams;
}

HandedOut& open_directories() {
    static HandedOut* directories = new HandedOut;
    return *directories;
}

}  // namespace host
