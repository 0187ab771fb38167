// Runs single primitives on given data stacks, for table-driven tests.
//
//   test::PrimitiveRunner run;
//   EXPECT_EQ(run("/MOD", {7, -2}), (std::vector<Cell>{1, -3}));
//
// The threaded code for each primitive (the primitive, then the epilogue of
// Machine::run) is emitted once and reused, so a table of thousands of cases
// does not fill the code area.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/machine.h"

namespace test {

class PrimitiveRunner {
public:
    // The data stack (deepest first) after running the primitive on `in`.
    std::vector<Cell> operator()(const std::string& name, const std::vector<Cell>& in) {
        machine.data_in = in;
        return machine.run_at(code_for(name)).data;
    }

    Machine machine;

private:
    Cell* code_for(const std::string& name) {
        auto found = code_.find(name);
        if (found != code_.end()) return found->second;
        std::vector<Cell> cells = {machine.prim(name.c_str())};
        for (Cell c : machine.epilogue()) cells.push_back(c);
        return code_[name] = machine.emit(cells);
    }

    std::map<std::string, Cell*> code_;
};

}  // namespace test
