// The seven code-field routines, the code-field primitives 168-177, UP! and
// HALT, in the threading scheme of the build the test is linked with.
#include <gtest/gtest.h>

#include <string>

#include "support/machine.h"

namespace test {
namespace {

using vm::Cell;
using Cells = std::vector<Cell>;

std::ptrdiff_t rp_depth(const Machine& m, const Result& r) { return m.rp0() - r.rp; }

// The first argument of m.word picks the code-field routine, the second gives the body. Words with
// different routines are nested so that each must also hand control back properly.
TEST(Routines, EachCodeFieldRoutineRunsItsWord) {
    Machine m;
    // A word's token is the address of its two-cell header; the body starts 8 bytes further on,
    // which is what the variable case expects.
    Cell constant = m.word(1, {42});
    Cell variable = m.word(2, {5});
    Cell field = m.word(5, {12});
    Cell colon = m.colon({m.prim("LIT"), 7, constant, m.prim("EXIT")});
    // 42 + 42 leaves 84, and the outer word adds 1. The 85 is reached only if both levels return
    // to the right place.
    Cell inner = m.colon({constant, constant, m.prim("+"), m.prim("EXIT")});
    Cell outer = m.colon({inner, m.prim("LIT"), 1, m.prim("+"), m.prim("EXIT")});
    Cell defer_last = m.word(4, {constant});
    Cell defer_first = m.word(4, {defer_last});  // a chain: the final target runs
    // A deferred word adds nothing of its own: DUP runs on the caller's stack as if named
    // directly, so 3 becomes 3 3.
    Cell defer_prim = m.word(4, {m.prim("DUP")});
    Cell defer_colon = m.word(4, {colon});
    struct Case {
        const char* what;
        Cells data_in, code, expected;
    };
    const Case cases[] = {
        {"constant", {}, {constant}, {42}},
        {"variable pushes its body", {}, {variable}, {variable + 8}},
        {"field adds its offset", {30}, {field}, {42}},
        {"field with a negative offset", {30}, {m.word(5, {-31})}, {-1}},
        {"colon definition", {}, {colon}, {7, 42}},
        {"nested colon definitions", {}, {outer, m.prim("LIT"), 1}, {85, 1}},
        {"deferred chain", {}, {defer_first}, {42}},
        {"deferred primitive", {3}, {defer_prim}, {3, 3}},
        {"deferred colon definition returns after the deferred word", {}, {defer_colon, m.prim("LIT"), 9}, {7, 42, 9}},
    };
    for (const Case& c : cases) {
        // Set for every case, empty ones too, because the machine is reused and would keep the
        // previous input.
        m.data_in = c.data_in;
        Result r = m.run(c.code);
        EXPECT_EQ(r.data, c.expected) << c.what;
        // A deferred word must not push a return address of its own, or one cell would be left
        // over here.
        EXPECT_EQ(rp_depth(m, r), 0) << c.what;
    }
}

TEST(Routines, ADoesWordRunsItsDoesCodeWithItsBody) {
    Machine m;
    // does-code: ( body -- body-contents rp-depth-marker ) then EXIT to the caller.
    Cell* does_code = m.emit({m.prim("@"), m.prim("RP@"), m.prim("EXIT")});
    Cell does = m.word(6, {40});
    // The second header cell holds the address of the does-code. The body with the 40 comes after
    // it, and its address is on the stack when the does-code starts.
    vm::to_ptr(does)[1] = vm::to_cell(does_code);
    Result r = m.run({does, m.prim("LIT"), 1});
    ASSERT_EQ(r.data.size(), 3u);
    EXPECT_EQ(r.data[0], 40);
    // Inside the does-code the caller's ip was the one cell on the return stack,
    // pointing after the does-word.
    Cell* rp_inside = vm::to_ptr(r.data[1]);
    // One cell deep: running the does-word pushes the caller's position, and the EXIT in the
    // does-code takes it off again.
    EXPECT_EQ(m.rp0() - rp_inside, 1);
    EXPECT_EQ(r.data[2], 1);
    EXPECT_EQ(rp_depth(m, r), 0);
}

TEST(Routines, UserVariablesFollowUpStoreAcrossActivations) {
    Machine m;
    // A user variable's body holds an offset into the user area, so with UP at area this word
    // pushes area + 8.
    Cell user = m.word(3, {8});
    Cell area[4] = {};
    Result r = m.run({m.prim("LIT"), vm::to_cell(area), m.prim("UP!"), user});
    EXPECT_EQ(r.data, (Cells{vm::to_cell(area) + 8}));
    // UP! writes the global vm::UP itself; a value kept only inside the engine would be lost for
    // the next activation.
    EXPECT_EQ(vm::UP, reinterpret_cast<vm::Byte*>(area));
    // A later activation starts with the user area UP! set.
    r = m.run({user, m.word(3, {0})});
    EXPECT_EQ(r.data, (Cells{vm::to_cell(area) + 8, vm::to_cell(area)}));
    // UP is global and area is about to go out of scope, so it is cleared to leave no dangling
    // pointer for later tests.
    vm::UP = nullptr;
}

TEST(Routines, CodeFieldPrimitives) {
    Machine m;
    Cell constant = m.word(1, {1});
    Cell colon = m.colon({m.prim("EXIT")});
    // Stands in for a word's two header cells: the code field and the does-code address.
    Cell target[2] = {0, 0};
    const Cell does_value = vm::code_field_value(m.symbols, 6);
    struct Case {
        const char* what;
        Cells data_in, code, expected;
    };
    // ALIGNED rounds up to a multiple of 4 and FALIGNED to a multiple of 8, negative addresses
    // included: -3 goes up to 0. DOES-FIELD@ answers 0 for anything that is not a does-word.
    const Case cases[] = {
        {"ALIGNED keeps an aligned address", {8}, {m.prim("ALIGNED")}, {8}},
        {"ALIGNED rounds 5 up", {5}, {m.prim("ALIGNED")}, {8}},
        {"ALIGNED rounds -3 up", {-3}, {m.prim("ALIGNED")}, {0}},
        {"FALIGNED rounds 9 up", {9}, {m.prim("FALIGNED")}, {16}},
        {"FALIGNED keeps 16", {16}, {m.prim("FALIGNED")}, {16}},
        {"FALIGNED rounds 1 up", {1}, {m.prim("FALIGNED")}, {8}},
        {">BODY", {1000}, {m.prim(">BODY")}, {1008}},
        {"CODE-FIELD@ of a constant", {constant}, {m.prim("CODE-FIELD@")}, {vm::code_field_value(m.symbols, 1)}},
        {"CODE-FIELD@ of a primitive", {m.prim("DUP")}, {m.prim("CODE-FIELD@")}, {m.symbols[vm::primitive_by_name("DUP")->number]}},
        {"DOES-FIELD@ of a primitive", {m.prim("DUP")}, {m.prim("DOES-FIELD@")}, {0}},
        {"DOES-FIELD@ of a colon definition", {colon}, {m.prim("DOES-FIELD@")}, {0}},
        {"DOES-FIELD@ of a constant", {constant}, {m.prim("DOES-FIELD@")}, {0}},
        {"/DOES-MARK", {}, {m.prim("/DOES-MARK")}, {8}},
        {"THREADING-SCHEME", {}, {m.prim("THREADING-SCHEME")}, {vm::threading_scheme}},
    };
    for (const Case& c : cases) {
        m.data_in = c.data_in;
        EXPECT_EQ(m.run(c.code).data, c.expected) << c.what;
    }
    EXPECT_EQ(vm::threading_scheme, MORVAK_DITC ? 2 : 1);

    // DOES-FIELD! makes a does-word that DOES-FIELD@ recognises; CODE-FIELD!
    // changes cell 0 only.
    m.data_in = {};
    Cell word = vm::to_cell(target);
    Result r = m.run({m.prim("LIT"), 1234, m.prim("LIT"), word, m.prim("DOES-FIELD!"), m.prim("LIT"), word,
                      m.prim("DOES-FIELD@")});
    // 1234 is only compared, never run, so it need not be the address of real does-code.
    EXPECT_EQ(r.data, (Cells{1234}));
    EXPECT_EQ(target[0], does_value);
    EXPECT_EQ(target[1], 1234);
    r = m.run({m.prim("LIT"), 77, m.prim("LIT"), word, m.prim("CODE-FIELD!"), m.prim("LIT"), word,
               m.prim("DOES-FIELD@")});
    // Cell 1 still holds 1234, yet the answer is 0: DOES-FIELD@ goes by the code field and reports
    // cell 1 only if that marks a does-word.
    EXPECT_EQ(r.data, (Cells{0}));
    EXPECT_EQ(target[0], 77);
    EXPECT_EQ(target[1], 1234);

    // DOES-MARK!: one cell in the double-indirect build, nothing in the other.
    Cell mark[2] = {-5, -6};
    // The distinct values in mark show how many cells are written; the second must survive in both
    // builds.
    r = m.run({m.prim("LIT"), vm::to_cell(mark), m.prim("DOES-MARK!")});
    EXPECT_EQ(r.data, (Cells{}));
    EXPECT_EQ(mark[0], MORVAK_DITC ? vm::to_cell(&m.symbols[7]) : -5);
    EXPECT_EQ(mark[1], -6);
}

TEST(Routines, ADoesWordMadeByDoesFieldStoreRuns) {
    Machine m;
    Cell* does_code = m.emit({m.prim("@"), m.prim("LIT"), 1, m.prim("+"), m.prim("EXIT")});
    Cell word = m.word(2, {41});  // a variable, then turned into a does-word
    // The word is executed in the same run that changes it, so the new code field has to take
    // effect at once: 41 from the body plus 1.
    Result r = m.run({m.prim("LIT"), vm::to_cell(does_code), m.prim("LIT"), word, m.prim("DOES-FIELD!"), word});
    EXPECT_EQ(r.data, (Cells{42}));
}

TEST(Routines, HaltReturnsTheTopOfTheStack) {
    Machine m;
    for (Cell v : {0, 1, -1, 42, INT32_MIN}) {
        // The 5 beneath v shows that the top cell is returned and not the deepest one.
        Cell* code = m.emit({m.prim("LIT"), 5, m.prim("LIT"), v, m.prim("HALT")});
        Cell stack[4] = {0, 0, 0, 0};
        Cell ret[4];
        vm::Float floats[2];
        vm::Byte locals[16];
        // This calls the engine directly, without the machine's run, so the test supplies the
        // stacks. They grow down, which is why each pointer starts at the high end of its array.
        EXPECT_EQ(vm::engine(code, &stack[3], ret + 4, floats + 2, locals + 16), v);
    }
}

}  // namespace
}  // namespace test
