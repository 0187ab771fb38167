// Mixed and double-cell arithmetic. Doubles are written as their two cells, the
// low cell first (deeper), the high cell second.
#include "support/stack_cases.h"

namespace {

using test::cell_max;
using test::cell_min;
using test::check_cases;
using vm::Cell;

// The same cells give different highs by signedness: -1 times -1 is 1 for M*, so {1, 0}, but for
// UM* it is (2^32 - 1)^2 = 2^64 - 2^33 + 1, whose high cell is 2^32 - 2, written -2.
TEST(DoubleArithmetic, FullProducts) {
    check_cases({
        {"M*", {-1, -1}, {1, 0}},
        {"UM*", {-1, -1}, {1, -2}},
        {"M*", {6, -7}, {-42, -1}},
        {"UM*", {6, 7}, {42, 0}},
        {"M*", {0x10000, 0x10000}, {0, 1}},
        {"UM*", {0x10000, 0x10000}, {0, 1}},
        {"M*", {cell_min, cell_min}, {0, 0x40000000}},
        {"UM*", {cell_min, 2}, {0, 1}},
        {"M*", {cell_min, 2}, {0, -1}},
        {"M*", {cell_max, cell_max}, {1, 0x3fffffff}},
        {"M*", {cell_min, -1}, {cell_min, 0}},
    });
}

// Adding -1 to 0 must reach the high cell: {0, 0} becomes {-1, -1}. With a zero-extended single
// the result would be {-1, 0}, which is the right answer only for the third case, 2^32 - 1.
TEST(DoubleArithmetic, MPlusSignExtendsItsSingle) {
    check_cases({
        {"M+", {0, 0, -1}, {-1, -1}},
        {"M+", {-1, 0, 1}, {0, 1}},
        {"M+", {0, 1, -1}, {-1, 0}},
        {"M+", {5, 0, 7}, {12, 0}},
        {"M+", {-1, cell_max, 1}, {0, cell_min}},
        {"M+", {42, 1, 2, 3}, {42, 4, 2}},
    });
}

// The low cells add unsigned: -1 plus 1 wraps to 0 and carries 1 into the high cell. D- subtracts
// the upper double from the deeper one.
TEST(DoubleArithmetic, CarryAndBorrowCrossTheCells) {
    check_cases({
        {"D+", {-1, 0, 1, 0}, {0, 1}},
        {"D+", {-1, -1, 1, 0}, {0, 0}},
        {"D+", {cell_min, 0, cell_min, 0}, {0, 1}},
        {"D+", {1, 2, 3, 4}, {4, 6}},
        {"D+", {-1, cell_max, 1, 0}, {0, cell_min}},
        {"D-", {0, 1, 1, 0}, {-1, 0}},
        {"D-", {0, 0, 1, 0}, {-1, -1}},
        {"D-", {5, 7, 2, 3}, {3, 4}},
        {"D-", {0, cell_min, 1, 0}, {-1, cell_max}},
        {"D+", {42, 1, 2, 3, 4}, {42, 4, 6}},
        {"D-", {42, 5, 7, 2, 3}, {42, 3, 4}},
    });
}

// D2/ keeps the sign and rounds down, so -3 gives -2. Bit 0 of the high cell becomes bit 31 of the
// low one: {1, -1} gives {cell_min, -1}.
TEST(DoubleArithmetic, NegateAndShifts) {
    check_cases({
        {"DNEGATE", {1, 0}, {-1, -1}},
        {"DNEGATE", {-1, -1}, {1, 0}},
        {"DNEGATE", {0, 1}, {0, -1}},
        {"DNEGATE", {0, 0}, {0, 0}},
        {"DNEGATE", {0, cell_min}, {0, cell_min}},
        {"D2*", {cell_min, 0}, {0, 1}},
        {"D2*", {-1, -1}, {-2, -1}},
        {"D2*", {1, cell_min}, {2, 0}},
        {"D2*", {0x40000000, 0x40000000}, {cell_min, cell_min}},
        {"D2/", {-1, -1}, {-1, -1}},
        {"D2/", {0, 1}, {cell_min, 0}},
        {"D2/", {0, cell_min}, {0, -0x40000000}},
        {"D2/", {3, 0}, {1, 0}},
        {"D2/", {-3, -1}, {-2, -1}},
        {"D2/", {1, -1}, {cell_min, -1}},
    });
}

}  // namespace
