// Tables of (primitive, data stack before, data stack after) cases.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine.h"

namespace test {

struct StackCase {
    std::string prim;
    std::vector<Cell> in;   // deepest first
    std::vector<Cell> out;  // deepest first
};

inline std::string describe(const StackCase& c) {
    std::ostringstream s;
    for (Cell x : c.in) s << x << ' ';
    s << c.prim;
    return s.str();
}

// Runs every case on one machine and reports each mismatch with its inputs.
inline void check_cases(const std::vector<StackCase>& cases) {
    Machine run;
    for (const StackCase& c : cases) {
        SCOPED_TRACE(describe(c));
        EXPECT_EQ(run(c.prim, c.in), c.out);
    }
}

constexpr Cell cell_min = INT_MIN;
constexpr Cell cell_max = INT_MAX;

// The two cells of a double, as it lies on the stack.
inline Cell low_half(vm::DCell d) { return static_cast<Cell>(static_cast<vm::UDCell>(d) & 0xffffffffu); }
inline Cell high_half(vm::DCell d) { return static_cast<Cell>(static_cast<vm::UDCell>(d) >> 32); }

}  // namespace test
