// A virtual machine for C++ tests: stacks, a code area and helpers that build
// threaded code in memory and run it on vm::engine directly; the one way the
// tests run a primitive.
//
//   test::Machine m;
//   auto out = m.run({m.lit(2), m.lit(3), m.prim("+")});   // out.data == {5}
//   EXPECT_EQ(m("/MOD", {7, -2}), (std::vector<Cell>{1, -3}));
//   auto r = m.primitive("F+", {1.5, 2.0});                // r.floats == {3.5}
//
// run() appends SP@ HALT-style epilogue code, so the whole data stack comes back
// (deepest first) along with the float stack, rp and lp.
#pragma once

#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "vm/engine.h"
#include "vm/primitive_names.h"

namespace test {

using vm::Cell;
using vm::Float;

struct Result {
    std::vector<Cell> data;     // deepest first
    std::vector<Float> floats;  // deepest first
    Cell* rp;
    vm::Byte* lp;
    vm::Byte* up;
};

class Machine {
public:
    static constexpr int stack_cells = 4096;

    Machine() : data_(stack_cells + 8), ret_(stack_cells + 8), floats_(stack_cells + 8), locals_(stack_cells * 4 + 64), code_(1 << 16) {
        static Cell* table = vm::to_ptr(vm::engine(nullptr, nullptr, nullptr, nullptr, nullptr));
        symbols = table;
        vm::UP = nullptr;
    }

    Cell* symbols;

    // The xt of a primitive, by number or by Forth name.
    Cell prim(int number) const { return vm::primitive_xt(symbols, number); }
    Cell prim(const char* name) const {
        const vm::PrimitiveInfo* info = vm::primitive_by_name(name);
        if (!info) throw std::runtime_error(std::string("no primitive ") + name);
        return prim(info->number);
    }
    // LIT x as two cells; use with code().
    std::vector<Cell> lit(Cell x) const { return {prim("LIT"), x}; }

    // Reserves n cells in the code area and returns their address.
    Cell* allot(int n) {
        if (here_ + n > static_cast<int>(code_.size())) throw std::runtime_error("code area full");
        Cell* p = &code_[here_];
        here_ += n;
        return p;
    }
    // Copies cells into the code area; returns the address of the first.
    Cell* emit(const std::vector<Cell>& cells) {
        Cell* p = allot(static_cast<int>(cells.size()));
        std::memcpy(p, cells.data(), cells.size() * sizeof(Cell));
        return p;
    }
    // A word with code-field routine k and the given body; returns its xt.
    Cell word(int routine, const std::vector<Cell>& body) {
        std::vector<Cell> cells = {vm::code_field_value(symbols, routine), 0};
        cells.insert(cells.end(), body.begin(), body.end());
        return vm::to_cell(emit(cells));
    }
    Cell colon(const std::vector<Cell>& body) { return word(0, body); }
    // Address inside the code area where the next emit lands (for branch targets).
    Cell* here() { return &code_[here_]; }

    // Initial contents of the data and float stacks (deepest first).
    std::vector<Cell> data_in;
    std::vector<Float> floats_in;
    // Initial lp offset below the top of the locals area (to test alignment).
    int lp_offset = 0;

    // Runs threaded code (the cells given, then the epilogue) and returns the stacks.
    Result run(const std::vector<Cell>& code) {
        std::vector<Cell> all = code;
        for (Cell c : epilogue()) all.push_back(c);
        return run_at(emit(all));
    }

    // The code run() appends: it pushes lp, rp and fp and halts with the address
    // of the top data item, from which run_at() reads all four stacks back.
    std::vector<Cell> epilogue() const {
        return {prim("LOCAL-ADDR"), 0, prim("RP@"), prim("FP@"), prim("SP@"), prim("HALT")};
    }

    // Runs one primitive on the given stacks (deepest first). The code for each
    // primitive (it, then the epilogue) is made once and reused, so that a table
    // of thousands of cases does not fill the code area.
    Result primitive(const std::string& name, std::vector<Float> floats, std::vector<Cell> data = {}) {
        floats_in = std::move(floats);
        data_in = std::move(data);
        return run_at(code_for(name));
    }
    // The data stack after running one primitive on `data`.
    std::vector<Cell> operator()(const std::string& name, std::vector<Cell> data) {
        return primitive(name, {}, std::move(data)).data;
    }
    // The data stack after running threaded code on `data`.
    std::vector<Cell> run_on(std::vector<Cell> data, const std::vector<Cell>& code) {
        data_in = std::move(data);
        return run(code).data;
    }

    // Runs threaded code at ip that ends with the epilogue.
    Result run_at(Cell* ip) {
        Cell* empty = &data_[stack_cells - 1];   // the unused cell the boot code leaves
        *empty = 0;
        Cell* sp = empty;
        for (Cell x : data_in) *--sp = x;
        Float* fp0 = &floats_[stack_cells];
        Float* fp = fp0;
        for (Float f : floats_in) *--fp = f;
        rp0_ = &ret_[stack_cells];
        lp0_ = &locals_[stack_cells * 4] - lp_offset;
        Cell* top = vm::to_ptr(vm::engine(ip, sp, rp0_, fp, lp0_));
        Result r;
        std::vector<Cell> all;
        for (Cell* p = empty - 1; p >= top; --p) all.push_back(*p);
        if (all.size() < 3) throw std::runtime_error("epilogue items missing: the code underflowed the data stack");
        Float* fp_end = vm::to_ptr<Float>(all.back());
        r.rp = vm::to_ptr(all[all.size() - 2]);
        r.lp = vm::to_ptr<vm::Byte>(all[all.size() - 3]);
        all.resize(all.size() - 3);
        r.data = all;
        for (Float* f = fp0 - 1; f >= fp_end; --f) r.floats.push_back(*f);
        r.up = vm::UP;
        return r;
    }

    // Where the return and locals stacks started in the last run.
    Cell* rp0() const { return rp0_; }
    vm::Byte* lp0() const { return lp0_; }

private:
    Cell* code_for(const std::string& name) {
        auto found = primitive_code_.find(name);
        if (found != primitive_code_.end()) return found->second;
        std::vector<Cell> cells = {prim(name.c_str())};
        for (Cell c : epilogue()) cells.push_back(c);
        return primitive_code_[name] = emit(cells);
    }

    std::map<std::string, Cell*> primitive_code_;
    std::vector<Cell> data_, ret_;
    std::vector<Float> floats_;
    std::vector<vm::Byte> locals_;
    std::vector<Cell> code_;
    int here_ = 0;
    Cell* rp0_ = nullptr;
    vm::Byte* lp0_ = nullptr;
};

}  // namespace test
