// Stack pointers, return-stack transfers, data-stack shuffles and memory access.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "support/machine.h"

namespace test {
namespace {

using vm::Cell;
using Cells = std::vector<Cell>;

// One table row. Both stack lists are written deepest item first, so the last element is the top
// of the stack; what names the row in a failure message.
struct Case {
    const char* what;
    Cells data_in;
    Cells code;
    Cells expected;
};

// Runs the rows one after another on the caller's machine. The data_in of the last row stays set
// afterwards, so a caller that goes on using the machine has to assign its own input first.
void run_cases(Machine& m, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        m.data_in = c.data_in;
        Result r = m.run(c.code);
        EXPECT_EQ(r.data, c.expected) << c.what;
        // The return stack grows towards lower addresses, so this difference is the number of
        // cells left on it. Each row has to balance its own transfers.
        EXPECT_EQ(m.rp0() - r.rp, 0) << c.what;
    }
}

// PICK takes its index from the top: with 10 20 30 1 the 1 is consumed, index 0 would mean 30, and
// so 20 is copied.
TEST(StackMemory, DataStackShuffles) {
    Machine m;
    auto p = [&](const char* n) { return m.prim(n); };
    run_cases(m, {
        {"OVER", {1, 2}, {p("OVER")}, {1, 2, 1}},
        {"DROP", {1, 2}, {p("DROP")}, {1}},
        {"SWAP", {1, 2}, {p("SWAP")}, {2, 1}},
        {"DUP", {1}, {p("DUP")}, {1, 1}},
        {"ROT", {1, 2, 3}, {p("ROT")}, {2, 3, 1}},
        {"-ROT", {1, 2, 3}, {p("-ROT")}, {3, 1, 2}},
        {"ROT -ROT", {1, 2, 3}, {p("ROT"), p("-ROT")}, {1, 2, 3}},
        {"NIP", {1, 2}, {p("NIP")}, {2}},
        {"TUCK", {1, 2}, {p("TUCK")}, {2, 1, 2}},
        {"0 ?DUP", {0}, {p("?DUP")}, {0}},
        {"5 ?DUP", {5}, {p("?DUP")}, {5, 5}},
        {"-1 ?DUP", {-1}, {p("?DUP")}, {-1, -1}},
        {"0 PICK", {10, 20, 30, 0}, {p("PICK")}, {10, 20, 30, 30}},
        {"1 PICK", {10, 20, 30, 1}, {p("PICK")}, {10, 20, 30, 20}},
        {"2 PICK", {10, 20, 30, 2}, {p("PICK")}, {10, 20, 30, 10}},
        {"2DROP", {1, 2, 3}, {p("2DROP")}, {1}},
        {"2DUP", {1, 2}, {p("2DUP")}, {1, 2, 1, 2}},
        {"2OVER", {1, 2, 3, 4}, {p("2OVER")}, {1, 2, 3, 4, 1, 2}},
        {"2SWAP", {1, 2, 3, 4}, {p("2SWAP")}, {3, 4, 1, 2}},
        {"2ROT", {1, 2, 3, 4, 5, 6}, {p("2ROT")}, {3, 4, 5, 6, 1, 2}},
        {"2NIP", {1, 2, 3, 4}, {p("2NIP")}, {3, 4}},
        {"2TUCK", {1, 2, 3, 4}, {p("2TUCK")}, {3, 4, 1, 2, 3, 4}},
        {"shuffles keep what lies below", {9, 1, 2, 3}, {p("ROT"), p("DROP"), p("SWAP")}, {9, 3, 2}},
    });
}

// 2>R keeps the order of the pair, with 2 on top of 1. Two single R> therefore fetch 2 first and
// give 2 1, while 2R> gives back 1 2.
TEST(StackMemory, ReturnStackTransfers) {
    Machine m;
    auto p = [&](const char* n) { return m.prim(n); };
    run_cases(m, {
        {">R R>", {1, 2}, {p(">R"), p("LIT"), 3, p("R>")}, {1, 3, 2}},
        {">R RDROP", {1, 2}, {p(">R"), p("RDROP")}, {1}},
        {"2>R 2R>", {1, 2}, {p("2>R"), p("2R>")}, {1, 2}},
        {"2>R R> R>", {1, 2}, {p("2>R"), p("R>"), p("R>")}, {2, 1}},
        {"2>R 2R@ 2RDROP", {1, 2}, {p("2>R"), p("2R@"), p("2RDROP")}, {1, 2}},
        {"SWAP >R >R is 2>R", {1, 2}, {p("SWAP"), p(">R"), p(">R"), p("2R>")}, {1, 2}},
        {"I is R@", {5}, {p(">R"), p("I"), p("RDROP")}, {5}},
    });
    // 1 2 2>R R> leaves 2 on the data stack and 1 on the return stack.
    m.data_in = {1, 2};
    // This program leaves a cell on the return stack on purpose, so it cannot be a row of
    // run_cases, which demands an empty one.
    Result r = m.run({m.prim("2>R"), m.prim("R>")});
    EXPECT_EQ(r.data, (Cells{2}));
    ASSERT_EQ(m.rp0() - r.rp, 1);
    // rp points at the top cell itself, not at a free cell beyond it.
    EXPECT_EQ(r.rp[0], 1);
}

// SP@ pushes the address that the stack top had before the push, so SP@ @ copies the 2. With 1 2
// 3, that address plus one cell is where the 2 lies, and SP! with it drops the 3. Items pushed
// after SP@, such as 7 and 8, vanish when the old pointer is stored back.
TEST(StackMemory, StackPointers) {
    Machine m;
    auto p = [&](const char* n) { return m.prim(n); };
    run_cases(m, {
        {"SP@ @", {1, 2}, {p("SP@"), p("@")}, {1, 2, 2}},
        {"SP@ SP!", {1, 2}, {p("SP@"), p("SP!")}, {1, 2}},
        {"SP@ 0 SWAP SP!", {1, 2}, {p("SP@"), p("LIT"), 0, p("SWAP"), p("SP!")}, {1, 2}},
        {"SP@ restores a depth", {1, 2}, {p("SP@"), p("LIT"), 7, p("LIT"), 8, p("ROT"), p("SP!")}, {1, 2}},
        {"SP@ CELL+ SP! drops", {1, 2, 3}, {p("SP@"), p("CELL+"), p("SP!")}, {1, 2}},
        {"RP@ RP! with nothing between", {}, {p("RP@"), p("RP!"), p("LIT"), 1}, {1}},
        {"FP@ FP!", {}, {p("FP@"), p("FP!"), p("LIT"), 1}, {1}},
    });
    // RP@ @ inside a colon definition: the cell after the caller's cell.
    Cell colon = m.colon({m.prim("RP@"), m.prim("@"), m.prim("EXIT")});
    Cell* code = m.emit({colon, m.prim("LOCAL-ADDR"), 0, m.prim("RP@"), m.prim("FP@"), m.prim("SP@"), m.prim("HALT")});
    m.data_in = {};
    Result r = m.run_at(code);
    EXPECT_EQ(r.data, (Cells{vm::to_cell(code + 1)}));
    // FP@ is the float stack's top; RP@ moves with >R.
    m.floats_in = {1.0, 2.0};
    // The two RP@ results enclose exactly one >R, and RDROP then takes the extra cell away again
    // before the program ends.
    r = m.run({m.prim("FP@"), m.prim("RP@"), m.prim("LIT"), 0, m.prim(">R"), m.prim("RP@"), m.prim("RDROP")});
    ASSERT_EQ(r.data.size(), 3u);
    EXPECT_EQ(*vm::to_ptr<vm::Float>(r.data[0]), 2.0);
    // The earlier pointer is the higher one, by one cell of 4 bytes.
    EXPECT_EQ(r.data[1] - r.data[2], 4);
    m.floats_in = {};
}

TEST(StackMemory, MemoryAccess) {
    Machine m;
    auto p = [&](const char* n) { return m.prim(n); };
    // The fixed alignment makes buffer + 5 certain to be misaligned for a cell. A cell stored
    // there covers bytes 5 to 8 and stays within the 16.
    alignas(8) vm::Byte buffer[16] = {};
    const Cell a = vm::to_cell(buffer);
    const Cell b = vm::to_cell(buffer + 5);  // cell accesses need not be aligned
    // Rows share the buffer, so each one stores before it fetches. 2! puts the top item at the
    // lower address: 1 2 leaves 2 at a and 1 at a + 4. CELLS multiplies by 4 and keeps 32 bits, so
    // 0x40000001 becomes 0x100000004 and then 4.
    run_cases(m, {
        {"! @", {}, {p("LIT"), 77, p("LIT"), a, p("!"), p("LIT"), a, p("@")}, {77}},
        {"unaligned ! @", {}, {p("LIT"), -2, p("LIT"), b, p("!"), p("LIT"), b, p("@")}, {-2}},
        {"+!", {}, {p("LIT"), 5, p("LIT"), a, p("!"), p("LIT"), 3, p("LIT"), a, p("+!"), p("LIT"), a, p("@")}, {8}},
        {"+! wraps", {}, {p("LIT"), INT_MAX, p("LIT"), a, p("!"), p("LIT"), 1, p("LIT"), a, p("+!"), p("LIT"), a, p("@")}, {INT_MIN}},
        {"255 C! C@", {}, {p("LIT"), 255, p("LIT"), a, p("C!"), p("LIT"), a, p("C@")}, {255}},
        {"256 C! stores 0", {}, {p("LIT"), 256, p("LIT"), a, p("C!"), p("LIT"), a, p("C@")}, {0}},
        {"-1 C! C@ is 255", {}, {p("LIT"), -1, p("LIT"), a, p("C!"), p("LIT"), a, p("C@")}, {255}},
        {"2! 2@", {}, {p("LIT"), 1, p("LIT"), 2, p("LIT"), a, p("2!"), p("LIT"), a, p("2@")}, {1, 2}},
        {"2! order in memory", {}, {p("LIT"), 1, p("LIT"), 2, p("LIT"), a, p("2!"), p("LIT"), a, p("@"), p("LIT"), a + 4, p("@")}, {2, 1}},
        {"CELL+", {100}, {p("CELL+")}, {104}},
        {"3 CELLS", {3}, {p("CELLS")}, {12}},
        {"CELLS wraps", {0x40000001}, {p("CELLS")}, {4}},
        {"-2 CELLS", {-2}, {p("CELLS")}, {-8}},
        {"CHAR+", {100}, {p("CHAR+")}, {101}},
        {"CHARS", {7}, {p("CHARS")}, {7}},
    });
    // C! stores one byte only; COUNT reads an unsigned length.
    std::memset(buffer, 0x11, sizeof buffer);
    // A length above 127 tells the two readings apart: as a signed byte, 200 would come out as
    // -56.
    buffer[0] = 200;
    m.data_in = {a};
    Result r = m.run({m.prim("COUNT")});
    EXPECT_EQ(r.data, (Cells{a + 1, 200}));
    // Only the low byte 0x34 of 0x1234 may be stored. The neighbour at buffer[2] has to keep its
    // 0x11 fill, which a wider store would overwrite.
    m.run({m.prim("LIT"), 0x1234, m.prim("LIT"), a + 1, m.prim("C!")});
    EXPECT_EQ(buffer[1], 0x34);
    EXPECT_EQ(buffer[2], 0x11);
    m.data_in = {};
}

}  // namespace
}  // namespace test
