// The comparison families and WITHIN. Every comparison leaves exactly -1 or 0.
#include <functional>

#include "support/stack_cases.h"

namespace {

using test::cell_max;
using test::cell_min;
using test::check_cases;
using test::Machine;
using vm::Cell;
using vm::DCell;
using vm::UCell;
using vm::UDCell;

// The expected flag as a whole cell. Results are compared for equality, so a word that left 1 for
// true would fail even though 1 is nonzero.
Cell flag(bool b) { return b ? -1 : 0; }

// Zero, small values of both signs and both extremes, so that the pairs include differences that
// do not fit in a cell: cell_min - 1 wraps to cell_max, and an order taken from the sign of that
// difference would be wrong.
const std::vector<Cell> sample_cells = {0, 1, -1, 2, -2, 5, cell_max, cell_min, cell_min + 1, cell_max - 1};

// One relation under both its names. The double-cell test puts D in front of the same names, so an
// entry here covers four words.
struct Relation {
    const char* signed_name;
    const char* unsigned_name;
    // Also serves the unsigned single-cell words, because a DCell can hold every UCell value
    // without a sign.
    std::function<bool(DCell, DCell)> holds;            // signed values, widened
    // Needed for doubles only: an unsigned double can exceed the largest DCell, so widening no
    // longer helps and the comparison itself must be unsigned.
    std::function<bool(UDCell, UDCell)> holds_unsigned;  // unsigned 64-bit values
};
// The function objects have no operand type of their own. The signature of the member that holds
// them supplies it, so the same std::less<> compares signed in one member and unsigned in the
// other.
const std::vector<Relation> relations = {
    {"=", "U=", std::equal_to<>(), std::equal_to<>()},
    {"<>", "U<>", std::not_equal_to<>(), std::not_equal_to<>()},
    {"<", "U<", std::less<>(), std::less<>()},
    {">", "U>", std::greater<>(), std::greater<>()},
    {"<=", "U<=", std::less_equal<>(), std::less_equal<>()},
    {">=", "U>=", std::greater_equal<>(), std::greater_equal<>()},
};

// Each relation against its meaning, signed and unsigned, on every pair of samples.
TEST(SingleCompare, SignedAndUnsignedFamilies) {
    Machine run;
    for (const Relation& rel : relations) {
        for (Cell a : sample_cells) {
            for (Cell b : sample_cells) {
                // The trace gives the signed name for both checks below; a failure in the second
                // one concerns unsigned_name on the same operands.
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + rel.signed_name);
                EXPECT_EQ(run(rel.signed_name, {a, b}), std::vector<Cell>{flag(rel.holds(a, b))});
                // The casts drop the sign before the widening: -1 arrives as 4294967295, so -1 U<
                // 1 expects 0 where -1 < 1 expects -1.
                EXPECT_EQ(run(rel.unsigned_name, {a, b}),
                          std::vector<Cell>{flag(rel.holds(static_cast<UCell>(a), static_cast<UCell>(b)))});
            }
        }
    }
}

TEST(SingleCompare, AgainstZero) {
    Machine run;
    const std::vector<std::pair<const char*, std::function<bool(Cell)>>> tests = {
        {"0=", [](Cell x) { return x == 0; }}, {"0<>", [](Cell x) { return x != 0; }},
        {"0<", [](Cell x) { return x < 0; }},  {"0>", [](Cell x) { return x > 0; }},
        {"0<=", [](Cell x) { return x <= 0; }}, {"0>=", [](Cell x) { return x >= 0; }},
    };
    for (const auto& [name, holds] : tests) {
        for (Cell x : sample_cells) {
            SCOPED_TRACE(std::to_string(x) + " " + name);
            EXPECT_EQ(run(name, {x}), std::vector<Cell>{flag(holds(x))});
        }
    }
}

// Results written out by hand, independent of the relation table. Stacks are listed with the top
// last; the 42 under the operand of 0= must still be there afterwards.
TEST(SingleCompare, Examples) {
    check_cases({
        {"U<", {-1, 1}, {0}},
        {"<", {-1, 1}, {-1}},
        {"U>", {cell_min, cell_max}, {-1}},
        {">", {cell_min, cell_max}, {0}},
        {"=", {7, 7}, {-1}},
        {"U=", {7, 8}, {0}},
        {"0=", {42, 0}, {42, -1}},
    });
}

// Doubles chosen so that some pairs differ only in the low cell, where the
// low cells compare differently signed and unsigned (0x80000000 against 1).
const std::vector<DCell> sample_doubles = {
    0, 1, -1, 0x80000000LL, 0x7fffffffLL, 0xffffffffLL, 0x100000000LL, -0x100000000LL,
    -0x80000000LL, -0x7fffffffLL, 0x7fffffffffffffffLL, static_cast<DCell>(0x8000000000000000ULL),
    0x180000000LL, 0x100000001LL,
};

// Stack picture of two doubles, each with its high cell above its low one and b on top. For
// example, 0x80000000 becomes cell_min, 0 and -1 becomes -1, -1.
std::vector<Cell> cells_of(DCell a, DCell b) {
    return {test::low_half(a), test::high_half(a), test::low_half(b), test::high_half(b)};
}

TEST(DoubleCompare, SignedAndUnsignedFamilies) {
    Machine run;
    for (const Relation& rel : relations) {
        // The prefix goes before the whole name, U included: "U<" gives "DU<".
        std::string dname = std::string("D") + rel.signed_name;
        std::string duname = std::string("D") + rel.unsigned_name;
        for (DCell a : sample_doubles) {
            for (DCell b : sample_doubles) {
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + dname);
                // As unsigned doubles the negative samples are the largest: -1 turns into 2^64 -
                // 1, so against 0 the word D< gives -1 and DU< gives 0.
                bool unsigned_result = rel.holds_unsigned(static_cast<UDCell>(a), static_cast<UDCell>(b));
                EXPECT_EQ(run(dname, cells_of(a, b)), std::vector<Cell>{flag(rel.holds(a, b))});
                EXPECT_EQ(run(duname, cells_of(a, b)), std::vector<Cell>{flag(unsigned_result)});
            }
        }
    }
}

// The sign lies in the high cell alone, while a test for zero needs both: 0x80000000 is positive
// despite its negative low cell, and 0x100000000 is not zero although its low cell is.
TEST(DoubleCompare, AgainstZero) {
    Machine run;
    const std::vector<std::pair<const char*, std::function<bool(DCell)>>> tests = {
        {"D0=", [](DCell x) { return x == 0; }}, {"D0<>", [](DCell x) { return x != 0; }},
        {"D0<", [](DCell x) { return x < 0; }},  {"D0>", [](DCell x) { return x > 0; }},
        {"D0<=", [](DCell x) { return x <= 0; }}, {"D0>=", [](DCell x) { return x >= 0; }},
    };
    for (const auto& [name, holds] : tests) {
        for (DCell x : sample_doubles) {
            SCOPED_TRACE(std::to_string(x) + " " + name);
            EXPECT_EQ(run(name, {test::low_half(x), test::high_half(x)}), std::vector<Cell>{flag(holds(x))});
        }
    }
}

// Pairs where only the low cell decides: equal high cells, low cells compared unsigned.
TEST(DoubleCompare, EqualHighCellsLeaveItToTheUnsignedLowCells) {
    // In {cell_min, -1, 1, -1} the doubles are -2147483648 and -4294967295, so D< gives 0;
    // comparing the low cells as signed numbers would give -1.
    check_cases({
        {"D<", {1, 0, cell_min, 0}, {-1}},
        {"D>", {cell_min, 0, 1, 0}, {-1}},
        {"D<", {cell_min, -1, 1, -1}, {0}},
        {"D<", {1, -1, cell_min, -1}, {-1}},
        {"D<=", {-1, 5, -1, 5}, {-1}},
        {"D>=", {0, 5, -1, 5}, {0}},
        {"DU<", {1, 0, cell_min, 0}, {-1}},
        {"DU>", {-1, 7, 0, 7}, {-1}},
        {"D=", {1, 5, 2, 5}, {0}},
        {"D<>", {1, 5, 2, 5}, {-1}},
        {"DU=", {1, 5, 1, 6}, {0}},
        {"DU<>", {1, 5, 1, 5}, {0}},
        // High cells decide when they differ, whatever the low cells hold.
        {"D<", {-1, -1, 0, 0}, {-1}},
        {"DU<", {-1, -1, 0, 0}, {0}},
        {"D<", {0, cell_min, -1, cell_max}, {-1}},
        {"DU<", {0, cell_min, -1, cell_max}, {0}},
        {"D0>", {cell_min, 0}, {-1}},
        {"D0<", {cell_min, 0}, {0}},
        {"D0<", {0, cell_min}, {-1}},
        {"D0=", {0, 1}, {0}},
        {"D0<>", {1, 0}, {-1}},
        {"D0<=", {0, 0}, {-1}},
        {"D0>=", {-1, -1}, {0}},
        {"D=", {42, 1, 2, 1, 2}, {42, -1}},
    });
}

// (n1 - n2) < (n3 - n2), unsigned: ranges may wrap around either boundary.
TEST(Within, HalfOpenAndWrappedRanges) {
    // Operands are the tested value, the lower limit and the upper limit, which is excluded. For
    // {0, -2, 2} the differences are 2 and 4, hence -1; for {-3, -2, 2} the first is 2^32 - 1,
    // hence 0. With the limits 10 and 2 the range runs up from 10, through the wrap, to 1, so 11
    // and 1 are inside and 5 is not.
    check_cases({
        {"WITHIN", {5, 10, 2}, {0}},
        {"WITHIN", {11, 10, 2}, {-1}},
        {"WITHIN", {1, 10, 2}, {-1}},
        {"WITHIN", {2, 10, 2}, {0}},
        {"WITHIN", {10, 10, 2}, {-1}},
        {"WITHIN", {10, 10, 20}, {-1}},
        {"WITHIN", {19, 10, 20}, {-1}},
        {"WITHIN", {20, 10, 20}, {0}},
        {"WITHIN", {9, 10, 20}, {0}},
        {"WITHIN", {-5, -10, 0}, {-1}},
        {"WITHIN", {0, -10, 0}, {0}},
        // Across the signed boundary: [2^31 - 1, -2^31 + 1).
        {"WITHIN", {cell_max, cell_max, cell_min + 1}, {-1}},
        {"WITHIN", {cell_min, cell_max, cell_min + 1}, {-1}},
        {"WITHIN", {cell_min + 1, cell_max, cell_min + 1}, {0}},
        {"WITHIN", {0, cell_max, cell_min + 1}, {0}},
        // Across the unsigned boundary: [2^32 - 2, 2).
        {"WITHIN", {-2, -2, 2}, {-1}},
        {"WITHIN", {-1, -2, 2}, {-1}},
        {"WITHIN", {0, -2, 2}, {-1}},
        {"WITHIN", {1, -2, 2}, {-1}},
        {"WITHIN", {2, -2, 2}, {0}},
        {"WITHIN", {-3, -2, 2}, {0}},
        {"WITHIN", {42, 5, 1, 9}, {42, -1}},
    });
}

// Equal limits make the width n - n = 0, and no unsigned difference is below 0, so even the limit
// itself lies outside.
TEST(Within, EmptyRangeIsAlwaysFalse) {
    Machine run;
    for (Cell n : sample_cells) {
        SCOPED_TRACE(n);
        EXPECT_EQ(run("WITHIN", {n, n, n}), std::vector<Cell>{0});
        EXPECT_EQ(run("WITHIN", {n + 1, n, n}), std::vector<Cell>{0});
    }
}

}  // namespace
