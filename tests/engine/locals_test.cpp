// Locals primitives: cells and floats side by side at byte offsets from lp, at
// any alignment of lp.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "support/machine.h"

namespace test {
namespace {

using vm::Cell;
using vm::Float;
using Cells = std::vector<Cell>;

Cell low_half(Float f) { return static_cast<Cell>(std::bit_cast<std::uint64_t>(f)); }
Cell high_half(Float f) { return static_cast<Cell>(std::bit_cast<std::uint64_t>(f) >> 32); }

struct Case {
    const char* what;
    std::vector<Float> floats_in;
    Cells code;
    Cells data;
    std::vector<Float> floats;
    // Bytes relative to the starting lp; negative while space is still reserved.
    std::ptrdiff_t lp_moved;
};

TEST(Locals, EdgeCasesAtEveryAlignmentOfLp) {
    // One machine serves all the cases, since their code is built from its tokens. The inputs are
    // therefore set again before each run.
    Machine m;
    auto p = [&](const char* n) { return m.prim(n); };
    const Case cases[] = {
        {"7 >LOCALS LOCAL0@", {}, {p("LIT"), 7, p(">LOCALS"), p("LOCAL0@")}, {7}, {}, -4},
        {"LP+LIT 4 restores", {}, {p("LIT"), 7, p(">LOCALS"), p("LP+LIT"), 4}, {}, {}, 0},
        {"two cells", {}, {p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LOCAL0@"), p("LOCAL1@"), p("LOCAL@"), 4, p("LP+8")}, {2, 1, 1}, {}, 0},
        {"four cells", {}, {p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LIT"), 3, p(">LOCALS"), p("LIT"), 4, p(">LOCALS"),
                            p("LOCAL3@"), p("LOCAL2@"), p("LOCAL1@"), p("LOCAL0@"), p("LOCAL@"), 12, p("LP+16")}, {1, 2, 3, 4, 1}, {}, 0},
        {"a float and its halves", {1.5}, {p("F>LOCALS"), p("FLOCAL0@"), p("LOCAL0@"), p("LOCAL1@"), p("LP+8")},
         {low_half(1.5), high_half(1.5)}, {1.5}, 0},
        {"two floats", {2.5, 3.5}, {p("F>LOCALS"), p("F>LOCALS"), p("FLOCAL1@"), p("FLOCAL@"), 8, p("FLOCAL0@"), p("LP+16")},
         {}, {3.5, 3.5, 2.5}, 0},
        {"floats and cells side by side", {-0.25}, {p("LIT"), 11, p(">LOCALS"), p("F>LOCALS"), p("LIT"), 22, p(">LOCALS"),
                                                    p("LOCAL0@"), p("FLOCAL@"), 4, p("LOCAL@"), 12, p("LP+16")},
         {22, 11}, {-0.25}, 0},
        {"LOCAL-ADDR 0 is lp; store through it", {}, {p("LP-4"), p("LIT"), 9, p("LOCAL-ADDR"), 0, p("!"), p("LOCAL0@"), p("LP+LIT"), 4}, {9}, {}, 0},
        {"LP-4 reserves a cell", {}, {p("LP-4"), p("LP-4")}, {}, {}, -8},
        {"LP+LIT reserves with a negative amount", {}, {p("LP+LIT"), -12}, {}, {}, -12},
        {"LP+8 and LP+16", {}, {p("LP+8"), p("LP+16")}, {}, {}, 24},
        {"an odd adjustment unaligns lp", {2.0}, {p("LP+LIT"), -3, p("F>LOCALS"), p("FLOCAL0@"), p("LP+LIT"), 11}, {}, {2.0}, 0},
    };
    // Offset 4 starts lp at 4 mod 8, so every float pushed first lies off its natural alignment.
    for (int lp_offset : {0, 4}) {
        for (const Case& c : cases) {
            m.lp_offset = lp_offset;
            m.floats_in = c.floats_in;
            Result r = m.run(c.code);
            std::string what = std::string(c.what) + " at lp offset " + std::to_string(lp_offset);
            EXPECT_EQ(r.data, c.data) << what;
            EXPECT_EQ(r.floats, c.floats) << what;
            // Measured from the shifted start, so the same expectation holds for both offsets.
            EXPECT_EQ(r.lp - m.lp0(), c.lp_moved) << what;
        }
    }
}

TEST(Locals, LpStoreAndLocalAddr) {
    Machine m;
    // The alignment fixes what each offset below means: 0 is aligned for floats, 4 for cells only
    // and 3 for neither.
    alignas(8) vm::Byte area[32];
    for (int off : {0, 4, 3}) {
        // Starting in the middle keeps addr - 8 inside the array.
        Cell addr = vm::to_cell(area + 16 + off);
        // LOCAL-ADDR only adds its inline offset to lp and reads no memory, so a negative offset
        // works too.
        Result r = m.run({m.prim("LIT"), addr, m.prim("LP!"), m.prim("LOCAL-ADDR"), 0, m.prim("LOCAL-ADDR"), -8});
        EXPECT_EQ(r.data, (Cells{addr, addr - 8})) << off;
        // lp is left where LP! put it, in this array and not in the machine's own locals area.
        EXPECT_EQ(vm::to_cell(r.lp), addr) << off;
    }
}

TEST(Locals, AFloatPushedAt4Mod8IsStoredThereUnchanged) {
    Machine m;
    m.lp_offset = 4;
    m.floats_in = {3.141592653589793};
    Result r = m.run({m.prim("F>LOCALS"), m.prim("LOCAL-ADDR"), 0, m.prim("FLOCAL0@"), m.prim("LP+8")});
    ASSERT_EQ(r.data.size(), 1u);
    // F>LOCALS moves lp down by exactly 8 and must not round it, so 4 mod 8 is kept.
    EXPECT_EQ(static_cast<vm::UCell>(r.data[0]) % 8, 4u);
    EXPECT_EQ(r.floats, (std::vector<Float>{3.141592653589793}));
}

}  // namespace
}  // namespace test
