// The division forms: truncating single-cell division, symmetric and floored
// double-by-single division, unsigned division, and the hardware trap on a zero
// divisor (and on -2^31 / -1 in the single-cell forms).
#include <csignal>

#include "support/stack_cases.h"

namespace {

using test::cell_max;
using test::cell_min;
using test::check_cases;
using test::Machine;
using test::StackCase;
using vm::Cell;
using vm::DCell;
using vm::UCell;

// The dividends and divisors of the property checks below.
const std::vector<Cell> sample_cells = {0, 1, -1, 2, -2, 3, -3, 7, -7, 100, -100, 12345, -12345,
                                        0x40000000, -0x40000000, cell_max, cell_min, cell_min + 1};

TEST(SingleDivision, TruncatesTowardZero) {
    check_cases({
        {"/", {7, 2}, {3}},     {"MOD", {7, 2}, {1}},     {"/MOD", {7, 2}, {1, 3}},
        {"/", {-7, 2}, {-3}},   {"MOD", {-7, 2}, {-1}},   {"/MOD", {-7, 2}, {-1, -3}},
        {"/", {7, -2}, {-3}},   {"MOD", {7, -2}, {1}},    {"/MOD", {7, -2}, {1, -3}},
        {"/", {-7, -2}, {3}},   {"MOD", {-7, -2}, {-1}},  {"/MOD", {-7, -2}, {-1, 3}},
        {"/", {-6, 3}, {-2}},   {"MOD", {-6, 3}, {0}},    {"/MOD", {6, -3}, {0, -2}},
        {"/", {0, -5}, {0}},    {"MOD", {0, -5}, {0}},
        {"/", {cell_min, 1}, {cell_min}},
        {"/", {cell_min, 2}, {-0x40000000}},
        {"/", {cell_min, -2}, {0x40000000}},
        {"/MOD", {cell_max, -1}, {0, -cell_max}},
        {"/MOD", {cell_min + 1, -1}, {0, cell_max}},
        {"/MOD", {1, cell_max}, {1, 0}},
        {"/MOD", {-1, cell_min}, {-1, 0}},
        {"/MOD", {cell_min, cell_max}, {-1, -1}},
        {"/MOD", {42, 9, 4}, {42, 1, 2}},
    });
}

// For every pair that does not trap: n1 = q * n2 + r, |r| < |n2|, r is 0 or of
// the sign of n1, and /MOD agrees with MOD and /.
TEST(SingleDivision, QuotientAndRemainderAreConsistent) {
    Machine run;
    for (Cell n1 : sample_cells) {
        for (Cell n2 : sample_cells) {
            if (n2 == 0 || (n1 == cell_min && n2 == -1)) continue;
            SCOPED_TRACE(std::to_string(n1) + " " + std::to_string(n2));
            Cell q = run("/", {n1, n2})[0];
            Cell r = run("MOD", {n1, n2})[0];
            EXPECT_EQ(run("/MOD", {n1, n2}), (std::vector<Cell>{r, q}));
            EXPECT_EQ(static_cast<DCell>(q) * n2 + r, n1);
            EXPECT_LT(r < 0 ? -static_cast<DCell>(r) : r, n2 < 0 ? -static_cast<DCell>(n2) : n2);
            EXPECT_TRUE(r == 0 || (r < 0) == (n1 < 0));
        }
    }
}

// Doubles are written as their two cells, low then high.
TEST(DoubleDivision, FlooredAndSymmetricExamples) {
    check_cases({
        {"FM/MOD", {-7, -1, 2}, {1, -4}},
        {"SM/REM", {-7, -1, 2}, {-1, -3}},
        {"FM/MOD", {7, 0, -2}, {-1, -4}},
        {"SM/REM", {7, 0, -2}, {1, -3}},
        {"FM/MOD", {-6, -1, 2}, {0, -3}},
        {"SM/REM", {-6, -1, 2}, {0, -3}},
        {"FM/MOD", {-7, -1, -2}, {-1, 3}},
        {"SM/REM", {-7, -1, -2}, {-1, 3}},
        {"FM/MOD", {7, 0, 2}, {1, 3}},
        {"SM/REM", {7, 0, 2}, {1, 3}},
        // The sign of the dividend is that of the high cell, not of the low one:
        // 2^31 + 1 is positive.
        {"FM/MOD", {cell_min + 1, 0, -2}, {-1, -0x40000001}},
        {"SM/REM", {cell_min + 1, 0, -2}, {1, -0x40000000}},
        {"FM/MOD", {cell_min, 0, -2}, {0, -0x40000000}},
        {"SM/REM", {-1, 0x7fffffff, cell_max}, {1, 2}},
        {"FM/MOD", {42, 7, 0, 2}, {42, 1, 3}},
    });
}

// A quotient that does not fit a cell leaves its low 32 bits; the remainder is exact.
TEST(DoubleDivision, OversizedQuotientsKeepTheLowCell) {
    check_cases({
        {"UM/MOD", {5, 1, 1}, {0, 5}},
        {"UM/MOD", {0, 3, 2}, {0, cell_min}},
        {"UM/MOD", {-1, -1, -1}, {0, 1}},
        {"UM/MOD", {0, 1, 3}, {1, 0x55555555}},
        {"SM/REM", {cell_min, -1, -1}, {0, cell_min}},
        {"FM/MOD", {cell_min, -1, -1}, {0, cell_min}},
        // -2^63 / -1: the quotient 2^63 overflows even 64 bits.
        {"SM/REM", {0, cell_min, -1}, {0, 0}},
        {"FM/MOD", {0, cell_min, -1}, {0, 0}},
        // -(2^40) - 1 by 2: the exact quotients are -2^39 (symmetric) and
        // -2^39 - 1 (floored).
        {"SM/REM", {-1, -257, 2}, {-1, 0}},
        {"FM/MOD", {-1, -257, 2}, {1, -1}},
        {"FM/MOD", {0, -1, 3}, {2, -0x55555556}},
    });
}

TEST(DoubleDivision, UnsignedOperandsAreNotSignExtended) {
    check_cases({
        {"UM/MOD", {7, 0, 2}, {1, 3}},
        {"UM/MOD", {-1, 0, 2}, {1, cell_max}},
        {"UM/MOD", {-7, -1, -2}, {-7 + 2, 1}},
        {"UM/MOD", {10, 0, cell_min}, {10, 0}},
        {"UM/MOD", {cell_min, 0, -1}, {cell_min, 0}},
    });
}

// Over a grid of doubles and divisors: d = q * n + r with |r| < |n|, r of the
// sign of d (symmetric) or of n (floored), and q the low cell of the exact quotient.
TEST(DoubleDivision, QuotientAndRemainderAreConsistent) {
    const std::vector<DCell> dividends = {0, 1, -1, 7, -7, 0x7fffffff, -0x80000000LL, 0x80000000LL,
                                          0x123456789abLL, -0x123456789abLL, 0x7ffffffe12345678LL,
                                          -0x7ffffffe12345678LL};
    Machine run;
    for (DCell d : dividends) {
        for (Cell n : sample_cells) {
            if (n == 0) continue;
            SCOPED_TRACE(std::to_string(d) + " " + std::to_string(n));
            std::vector<Cell> in = {test::low_half(d), test::high_half(d), n};
            for (bool floored : {false, true}) {
                std::vector<Cell> out = run(floored ? "FM/MOD" : "SM/REM", in);
                ASSERT_EQ(out.size(), 2u);
                Cell r = out[0];
                DCell magnitude_n = n < 0 ? -static_cast<DCell>(n) : n;
                EXPECT_LT(r < 0 ? -static_cast<DCell>(r) : r, magnitude_n);
                if (r != 0) {
                    EXPECT_EQ(r < 0, floored ? n < 0 : d < 0);
                }
                DCell rest = d - r;
                EXPECT_EQ(rest % n, 0);
                EXPECT_EQ(out[1], test::low_half(rest / n));
            }
        }
    }
}

// Each of these performs a hardware division trap; the engine itself installs
// no handler, so the child running it dies of SIGFPE.
TEST(DivisionTrap, ZeroDivisorAndSingleCellOverflowRaiseSigfpe) {
    const std::vector<StackCase> traps = {
        {"/", {1, 0}, {}},          {"/", {0, 0}, {}},          {"/", {cell_min, -1}, {}},
        {"MOD", {1, 0}, {}},        {"MOD", {cell_min, -1}, {}},
        {"/MOD", {1, 0}, {}},       {"/MOD", {cell_min, -1}, {}},
        {"FM/MOD", {0, 0, 0}, {}},  {"FM/MOD", {5, 1, 0}, {}},
        {"SM/REM", {0, 0, 0}, {}},  {"SM/REM", {-1, -1, 0}, {}},
        {"UM/MOD", {0, 0, 0}, {}},  {"UM/MOD", {5, 1, 0}, {}},
    };
    for (const StackCase& c : traps) {
        SCOPED_TRACE(test::describe(c));
        EXPECT_EXIT(
            {
                Machine run;
                run(c.prim, c.in);
            },
            ::testing::KilledBySignal(SIGFPE), "");
    }
}

}  // namespace
