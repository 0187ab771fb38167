// The locals stack and its primitives: cells and floats side by side at byte
// offsets from lp, with no alignment of its own, at any alignment of lp.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/machine.h"

namespace {

using vm::Byte;
using vm::Cell;
using vm::Float;

// Runs short threaded-code sequences on a virtual machine and compares the data stack, the float
// stack and lp afterwards with hand-worked results. A test builds a vector of cells: p() gives the
// cell of a primitive, and the number after LIT, LP+LIT, LOCAL@, FLOCAL@ or LOCAL-ADDR is that
// primitive's inline operand. The start alignment (lp_offset) and the float inputs (floats_in) are
// set on the shared machine before run is called. The stack grows downwards, so lp_moved is
// negative while something is still pushed and 0 once the code has dropped what it reserved.
struct Locals : ::testing::Test {
    test::Machine m;
    Cell p(const char* name) const { return m.prim(name); }
    // lp relative to where the run started it.
    std::ptrdiff_t lp_moved(const test::Result& r) const { return r.lp - m.lp0(); }
};

// The cast keeps the lower 32 bits. 0.1 is 0x3FB999999999999A, so this gives 0x9999999A, which is
// negative as a signed cell.
Cell low_bits(Float f) { return static_cast<Cell>(std::bit_cast<std::uint64_t>(f)); }
// The shift brings the upper half down before the cast cuts it off: 1.5 is 0x3FF8000000000000 and
// gives 0x3FF80000. In memory this half lies at offset 4, where LOCAL1@ reads it.
Cell high_bits(Float f) { return static_cast<Cell>(std::bit_cast<std::uint64_t>(f) >> 32); }

TEST_F(Locals, PushedCellIsLocalZero) {
    auto r = m.run({p("LIT"), 7, p(">LOCALS"), p("LOCAL0@")});
    EXPECT_EQ(r.data, std::vector<Cell>{7});
    EXPECT_EQ(lp_moved(r), -4);
    // >LOCALS took the 7 off the data stack and LP+LIT 4 gives its four bytes back, so both stacks
    // end as they began.
    r = m.run({p("LIT"), 7, p(">LOCALS"), p("LP+LIT"), 4});
    EXPECT_EQ(r.data, std::vector<Cell>{});
    EXPECT_EQ(lp_moved(r), 0);
}

TEST_F(Locals, CellsByFixedAndInlineOffsets) {
    // The later push lies lower: 2 is at offset 0 and 1 at offset 4. The fixed and the inline
    // forms must therefore agree in pairs, LOCAL1@ with LOCAL@ 4 and LOCAL0@ with LOCAL@ 0.
    auto r = m.run({p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LOCAL0@"), p("LOCAL1@"),
                    p("LOCAL@"), 4, p("LOCAL@"), 0, p("LP+8")});
    EXPECT_EQ(r.data, (std::vector<Cell>{2, 1, 1, 2}));
    EXPECT_EQ(lp_moved(r), 0);
    // With four cells, 40 is at offset 0 and 10 at offset 12, which LOCAL3@ and LOCAL@ 12 both
    // read.
    r = m.run({p("LIT"), 10, p(">LOCALS"), p("LIT"), 20, p(">LOCALS"), p("LIT"), 30, p(">LOCALS"), p("LIT"), 40,
               p(">LOCALS"), p("LOCAL0@"), p("LOCAL1@"), p("LOCAL2@"), p("LOCAL3@"), p("LOCAL@"), 12, p("LP+16")});
    EXPECT_EQ(r.data, (std::vector<Cell>{40, 30, 20, 10, 10}));
    EXPECT_EQ(lp_moved(r), 0);
}

// A negative inline offset reads below lp: here a cell already dropped.
TEST_F(Locals, NegativeOffsetReadsBelowLp) {
    // After two pushes lp is 8 below its start, and LP+LIT 4 drops the 2 without erasing it. It
    // then lies at offset -4 and the 1 at offset 0. This holds only because nothing is pushed in
    // between, as a push would overwrite the dropped cell.
    auto r = m.run({p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LP+LIT"), 4, p("LOCAL@"), -4,
                    p("LOCAL0@"), p("LP+LIT"), 4});
    EXPECT_EQ(r.data, (std::vector<Cell>{2, 1}));
    EXPECT_EQ(lp_moved(r), 0);
}

TEST_F(Locals, FloatIsTwoCellsOfItsBitPattern) {
    m.floats_in = {1.5};
    auto r = m.run({p("F>LOCALS"), p("FLOCAL0@"), p("LOCAL0@"), p("LOCAL1@"), p("LP+8")});
    EXPECT_EQ(r.floats, std::vector<Float>{1.5});
    EXPECT_EQ(r.data, (std::vector<Cell>{low_bits(1.5), high_bits(1.5)}));
    EXPECT_EQ(lp_moved(r), 0);
    // The low half of 1.5 is all zero, so it could not tell a correct low cell from a cleared one.
    // Both halves of 0.1 are nonzero.
    m.floats_in = {0.1};
    r = m.run({p("F>LOCALS"), p("LOCAL0@"), p("LOCAL1@"), p("LP+8")});
    EXPECT_EQ(r.data, (std::vector<Cell>{low_bits(0.1), high_bits(0.1)}));
}

TEST_F(Locals, FloatsByFixedAndInlineOffsets) {
    m.floats_in = {2.5, 3.5};  // 3.5 on top: it is pushed first
    // 3.5 ends at offset 8 and 2.5 at offset 0. Fixed float offsets count in steps of 8 bytes, so
    // FLOCAL1@ reads the same place as FLOCAL@ 8.
    auto r = m.run({p("F>LOCALS"), p("F>LOCALS"), p("FLOCAL1@"), p("FLOCAL@"), 8, p("FLOCAL0@"), p("FLOCAL@"), 0,
                    p("LP+16")});
    EXPECT_EQ(r.floats, (std::vector<Float>{3.5, 3.5, 2.5, 2.5}));
    EXPECT_EQ(lp_moved(r), 0);
}

// 7, then 2.5, then 9: the float lies at offset 4 and the first cell at 12,
// whatever the alignment of lp.
TEST_F(Locals, CellsAndFloatsSideBySide) {
    for (int offset : {0, 4}) {
        SCOPED_TRACE(offset);
        m.lp_offset = offset;
        m.floats_in = {2.5};
        // The pushes take 4, 8 and 4 bytes, which puts 7 at lp0 - 4, the float at lp0 - 12 and 9
        // at lp0 - 16. LOCAL3@ counts in cells across the float and so reaches offset 12, the 7.
        // LP+16 drops all three.
        auto r = m.run({p("LIT"), 7, p(">LOCALS"), p("F>LOCALS"), p("LIT"), 9, p(">LOCALS"), p("LOCAL0@"),
                        p("FLOCAL@"), 4, p("LOCAL3@"), p("LOCAL@"), 12, p("LOCAL-ADDR"), 12, p("LP+16")});
        ASSERT_EQ(r.data.size(), 4u);
        EXPECT_EQ(r.data[0], 9);
        EXPECT_EQ(r.data[1], 7);
        EXPECT_EQ(r.data[2], 7);
        // LOCAL-ADDR ran while lp was lp0 - 16, so offset 12 is lp0 - 4.
        EXPECT_EQ(vm::to_ptr<Byte>(r.data[3]), m.lp0() - 4);
        EXPECT_EQ(r.floats, std::vector<Float>{2.5});
        EXPECT_EQ(lp_moved(r), 0);
    }
}

// With lp 4 modulo 8 the float is stored at an address 4 modulo 8, and it
// reads back bit for bit.
TEST_F(Locals, UnalignedFloat) {
    m.lp_offset = 4;
    m.floats_in = {-0.1};
    auto r = m.run({p("F>LOCALS"), p("LOCAL-ADDR"), 0, p("FLOCAL0@")});
    // Checks the premise of the test: on an aligned lp the rest would pass without showing
    // anything about unaligned floats.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(m.lp0()) % 8, 4u);
    ASSERT_EQ(r.data.size(), 1u);
    Byte* at = vm::to_ptr<Byte>(r.data[0]);
    EXPECT_EQ(at, m.lp0() - 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 4u);
    Float stored;
    // Copied bytewise because reading through a Float pointer at this address would be undefined
    // behaviour in C++.
    std::memcpy(&stored, at, sizeof stored);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(stored), std::bit_cast<std::uint64_t>(-0.1));
    EXPECT_EQ(r.floats, std::vector<Float>{-0.1});
}

// Inline amounts need not be multiples of 4: a float one byte off alignment.
TEST_F(Locals, OddLpAmounts) {
    m.floats_in = {6.25};
    // The amounts cancel: -1, then -8 for the float, then +9.
    auto r = m.run({p("LP+LIT"), -1, p("F>LOCALS"), p("FLOCAL0@"), p("LP+LIT"), 9});
    EXPECT_EQ(r.floats, std::vector<Float>{6.25});
    EXPECT_EQ(lp_moved(r), 0);
    r = m.run({p("LP+LIT"), -3});
    EXPECT_EQ(lp_moved(r), -3);
    // The same for a cell: -1, -4 and +5 add up to 0.
    r = m.run({p("LP+LIT"), -1, p("LIT"), 77, p(">LOCALS"), p("LOCAL0@"), p("LOCAL@"), 0, p("LP+LIT"), 5});
    EXPECT_EQ(r.data, (std::vector<Cell>{77, 77}));
    EXPECT_EQ(lp_moved(r), 0);
}

TEST_F(Locals, LocalAddrZeroIsLpAndStoresThroughIt) {
    // The store takes its address from the top of the stack and the value from below it, so 9 is
    // pushed before LOCAL-ADDR. LP-4 has to come first, to reserve the cell that is written.
    auto r = m.run({p("LP-4"), p("LIT"), 9, p("LOCAL-ADDR"), 0, p("!"), p("LOCAL0@"), p("LOCAL-ADDR"), 0});
    ASSERT_EQ(r.data.size(), 2u);
    EXPECT_EQ(r.data[0], 9);
    EXPECT_EQ(vm::to_ptr<Byte>(r.data[1]), m.lp0() - 4);
    EXPECT_EQ(lp_moved(r), -4);
}

// LP-4 reserves a cell without writing it: what was there stays visible.
TEST_F(Locals, ReservingDoesNotWrite) {
    // The 5 is written at lp0 - 4 and dropped, and LP-4 moves lp back onto it. The remaining steps
    // only move lp: -4 - 8 + 8 leaves it at -4.
    auto r = m.run({p("LIT"), 5, p(">LOCALS"), p("LP+LIT"), 4, p("LP-4"), p("LOCAL0@"), p("LP+LIT"), -8,
                    p("LP+8")});
    EXPECT_EQ(r.data, std::vector<Cell>{5});
    EXPECT_EQ(lp_moved(r), -4);
}

TEST_F(Locals, LpStoreSetsLp) {
    alignas(8) Byte area[64] = {};
    // Offset 36 leaves room for the push below and is 4 modulo 8, as the area itself is aligned to
    // 8. The 11 goes to area + 32.
    Byte* target = area + 36;
    auto r = m.run({p("LIT"), vm::to_cell(target), p("LP!"), p("LOCAL-ADDR"), 0, p("LIT"), 11, p(">LOCALS"),
                    p("LOCAL0@")});
    ASSERT_EQ(r.data.size(), 2u);
    EXPECT_EQ(vm::to_ptr<Byte>(r.data[0]), target);
    EXPECT_EQ(r.data[1], 11);
    // LP! replaced the starting lp, so the result is compared with target and not through
    // lp_moved.
    EXPECT_EQ(r.lp, target - 4);
    Cell stored;
    std::memcpy(&stored, target - 4, sizeof stored);
    EXPECT_EQ(stored, 11);
}

// The same edge cases at each alignment of lp.
struct Case {
    // Label printed when an expectation of this case fails.
    const char* what;
    std::vector<Float> floats_in;
    std::vector<Cell> code;
    // Expected data stack, bottom first.
    std::vector<Cell> data;
    std::vector<Float> floats;
    // Expected lp minus its start in bytes, negative if the code leaves something reserved.
    std::ptrdiff_t lp_moved;
};

TEST_F(Locals, EdgeCasesAtEveryAlignmentOfLp) {
    // The table is built inside the test because its code needs p() of the fixture's machine. In
    // the side-by-side case 22 is at offset 0, the float at 4 and 11 at 12; in the odd case -3 - 8
    // + 11 gives 0.
    const Case cases[] = {
        {"7 >LOCALS LOCAL0@", {}, {p("LIT"), 7, p(">LOCALS"), p("LOCAL0@")}, {7}, {}, -4},
        {"LP+LIT 4 restores", {}, {p("LIT"), 7, p(">LOCALS"), p("LP+LIT"), 4}, {}, {}, 0},
        {"two cells", {}, {p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LOCAL0@"), p("LOCAL1@"), p("LOCAL@"), 4, p("LP+8")}, {2, 1, 1}, {}, 0},
        {"four cells", {}, {p("LIT"), 1, p(">LOCALS"), p("LIT"), 2, p(">LOCALS"), p("LIT"), 3, p(">LOCALS"), p("LIT"), 4, p(">LOCALS"),
                            p("LOCAL3@"), p("LOCAL2@"), p("LOCAL1@"), p("LOCAL0@"), p("LOCAL@"), 12, p("LP+16")}, {1, 2, 3, 4, 1}, {}, 0},
        {"a float and its halves", {1.5}, {p("F>LOCALS"), p("FLOCAL0@"), p("LOCAL0@"), p("LOCAL1@"), p("LP+8")},
         {low_bits(1.5), high_bits(1.5)}, {1.5}, 0},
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
    for (int lp_offset : {0, 4}) {
        for (const Case& c : cases) {
            m.lp_offset = lp_offset;
            // Assigned for each run, also when empty, so that a case does not start with the
            // floats of the one before.
            m.floats_in = c.floats_in;
            test::Result r = m.run(c.code);
            std::string what = std::string(c.what) + " at lp offset " + std::to_string(lp_offset);
            EXPECT_EQ(r.data, c.data) << what;
            EXPECT_EQ(r.floats, c.floats) << what;
            EXPECT_EQ(r.lp - m.lp0(), c.lp_moved) << what;
        }
    }
}

TEST_F(Locals, LpStoreAndLocalAddr) {
    alignas(8) vm::Byte area[32];
    for (int off : {0, 4, 3}) {
        // area + 16 is a multiple of 8, so the three offsets give an lp at 0, 4 and 3 modulo 8.
        // The code only computes addresses and touches no byte of area, which may therefore stay
        // uninitialized.
        Cell addr = vm::to_cell(area + 16 + off);
        test::Result r = m.run({m.prim("LIT"), addr, m.prim("LP!"), m.prim("LOCAL-ADDR"), 0, m.prim("LOCAL-ADDR"), -8});
        EXPECT_EQ(r.data, (std::vector<Cell>{addr, addr - 8})) << off;
        EXPECT_EQ(vm::to_cell(r.lp), addr) << off;
    }
}

TEST_F(Locals, AFloatPushedAt4Mod8IsStoredThereUnchanged) {
    m.lp_offset = 4;
    m.floats_in = {3.141592653589793};
    test::Result r = m.run({m.prim("F>LOCALS"), m.prim("LOCAL-ADDR"), 0, m.prim("FLOCAL0@"), m.prim("LP+8")});
    ASSERT_EQ(r.data.size(), 1u);
    // Taken as unsigned because the remainder of a negative cell would be negative: -4 % 8 is -4
    // in C++, while the same bits unsigned give 4.
    EXPECT_EQ(static_cast<vm::UCell>(r.data[0]) % 8, 4u);
    EXPECT_EQ(r.floats, (std::vector<Float>{3.141592653589793}));
}

}  // namespace
