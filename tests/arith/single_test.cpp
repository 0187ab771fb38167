// Single-cell arithmetic, bit operations and shifts: results wrap modulo 2^32.
#include "support/stack_cases.h"

namespace {

using test::cell_max;
using test::cell_min;
using test::check_cases;
using vm::Cell;

// ADD-UNDER adds the top cell to the third and drops it, leaving the second alone: 3 2 1 becomes 4
// 2. NEGATE returns cell_min unchanged because 2^31 has no signed cell.
TEST(SingleArithmetic, AddSubtractNegateWrap) {
    check_cases({
        {"+", {2, 3}, {5}},
        {"+", {cell_max, 1}, {cell_min}},
        {"+", {-1, -1}, {-2}},
        {"-", {7, 10}, {-3}},
        {"-", {cell_min, 1}, {cell_max}},
        {"-", {0, cell_min}, {cell_min}},
        {"NEGATE", {5}, {-5}},
        {"NEGATE", {0}, {0}},
        {"NEGATE", {cell_min}, {cell_min}},
        {"1+", {cell_max}, {cell_min}},
        {"1+", {-1}, {0}},
        {"1-", {cell_min}, {cell_max}},
        {"1-", {0}, {-1}},
        {"ADD-UNDER", {3, 2, 1}, {4, 2}},
        {"ADD-UNDER", {cell_max, 9, 1}, {cell_min, 9}},
        // Items below the operands stay where they are.
        {"+", {42, 1, 2}, {42, 3}},
        {"ADD-UNDER", {42, 3, 2, 1}, {42, 4, 2}},
    });
}

// An unsigned comparison would rank -1 above 1, so the mixed-sign pairs pin down signed order. ABS
// of cell_min stays negative, as its magnitude does not fit.
TEST(SingleArithmetic, MaxMinAbsAreSigned) {
    check_cases({
        {"MAX", {5, 5}, {5}},
        {"MIN", {5, 5}, {5}},
        {"MAX", {-1, 1}, {1}},
        {"MIN", {-1, 1}, {-1}},
        {"MAX", {cell_min, cell_max}, {cell_max}},
        {"MIN", {cell_max, cell_min}, {cell_min}},
        {"ABS", {-5}, {5}},
        {"ABS", {5}, {5}},
        {"ABS", {0}, {0}},
        {"ABS", {cell_min}, {cell_min}},
        {"ABS", {cell_min + 1}, {cell_max}},
    });
}

// 0x10001 squared is 0x100020001; the bit above 32 is dropped and 0x20001 remains.
TEST(SingleArithmetic, MultiplyKeepsTheLowCell) {
    check_cases({
        {"*", {6, 7}, {42}},
        {"*", {-6, 7}, {-42}},
        {"*", {-6, -7}, {42}},
        {"*", {0x10000, 0x10000}, {0}},
        {"*", {0x10001, 0x10001}, {0x20001}},
        {"*", {cell_min, -1}, {cell_min}},
        {"*", {-1, -1}, {1}},
    });
}

// 2/ is an arithmetic shift and rounds toward minus infinity: -3 gives -2, where the truncating /
// would give -1. 2* simply loses the top bit, so cell_min becomes 0.
TEST(SingleArithmetic, TwoStarAndTwoSlash) {
    check_cases({
        {"2*", {3}, {6}},
        {"2*", {-3}, {-6}},
        {"2*", {0x40000000}, {cell_min}},
        {"2*", {cell_min}, {0}},
        {"2*", {-1}, {-2}},
        {"2/", {-1}, {-1}},
        {"2/", {-3}, {-2}},
        {"2/", {1}, {0}},
        {"2/", {7}, {3}},
        {"2/", {cell_min}, {-0x40000000}},
        {"2/", {cell_max}, {0x3fffffff}},
    });
}

// cell_max has all bits but the sign bit, so XOR with -1 leaves exactly that bit, cell_min.
TEST(BitOperations, AndOrXorInvert) {
    check_cases({
        {"AND", {0x0ff0, 0x00ff}, {0x00f0}},
        {"OR", {0x0ff0, 0x00ff}, {0x0fff}},
        {"XOR", {0x0ff0, 0x00ff}, {0x0f0f}},
        {"AND", {-1, cell_min}, {cell_min}},
        {"OR", {cell_min, 1}, {cell_min + 1}},
        {"XOR", {-1, cell_max}, {cell_min}},
        {"INVERT", {0}, {-1}},
        {"INVERT", {-1}, {0}},
        {"INVERT", {cell_max}, {cell_min}},
    });
}

// Only the low five bits of the count matter: 32 leaves the value, 33 shifts by one.
TEST(BitOperations, ShiftCountsAreTakenModulo32) {
    // Bits 31 and 0 are both set, so a shift from either end shows. Right by 33 acts as right by 1
    // and gives 0x40000000, which proves that zeros come in at the top instead of the sign. The
    // negative count works by the same rule: -1 has its low five bits set and shifts by 31,
    // turning 1 into cell_min.
    const Cell pattern = static_cast<Cell>(0x80000001u);
    check_cases({
        {"LSHIFT", {1, 0}, {1}},
        {"LSHIFT", {1, 31}, {cell_min}},
        {"LSHIFT", {1, 32}, {1}},
        {"LSHIFT", {1, 33}, {2}},
        {"LSHIFT", {pattern, 0}, {pattern}},
        {"LSHIFT", {pattern, 31}, {cell_min}},
        {"LSHIFT", {pattern, 32}, {pattern}},
        {"LSHIFT", {pattern, 33}, {2}},
        {"LSHIFT", {-1, 1}, {-2}},
        {"LSHIFT", {1, -1}, {cell_min}},
        {"RSHIFT", {-1, 0}, {-1}},
        {"RSHIFT", {-1, 31}, {1}},
        {"RSHIFT", {-1, 32}, {-1}},
        {"RSHIFT", {-1, 33}, {cell_max}},
        {"RSHIFT", {pattern, 0}, {pattern}},
        {"RSHIFT", {pattern, 31}, {1}},
        {"RSHIFT", {pattern, 32}, {pattern}},
        {"RSHIFT", {pattern, 33}, {0x40000000}},
        {"RSHIFT", {cell_min, 1}, {0x40000000}},
        {"RSHIFT", {cell_min, 63}, {1}},
    });
}

}  // namespace
