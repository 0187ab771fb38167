// Threaded code under construction, with positions for branch targets:
//   test::Code c(m);
//   int loop = c.here();
//   c << c.p("I") << c.p("(LOOP)") << c.to(loop);
// Branch offsets are byte counts from the offset cell itself. (E1 << E2 runs E1
// first, so c.to() sees the position of its own cell.)
#pragma once

#include <vector>

#include "support/machine.h"

namespace test {

struct Code {
    explicit Code(const Machine& machine) : m(machine) {}
    const Machine& m;
    std::vector<vm::Cell> cells;

    Code& operator<<(vm::Cell c) {
        cells.push_back(c);
        return *this;
    }
    vm::Cell p(const char* name) const { return m.prim(name); }
    int here() const { return static_cast<int>(cells.size()); }
    // The offset for a branch cell placed at the current position.
    vm::Cell to(int target) const { return (target - here()) * 4; }
    // A branch cell to fill in later with resolve().
    int slot() {
        cells.push_back(0);
        return here() - 1;
    }
    void resolve(int slot, int target) { cells[slot] = (target - slot) * 4; }
};

}  // namespace test
