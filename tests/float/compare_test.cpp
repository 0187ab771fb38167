// Comparisons: NaN is unordered (false for everything but F<> and F0<>), +0 and -0
// are equal, and FMAX/FMIN pick their operands in the order of their definitions.
#include "float_support.h"

namespace {

using namespace floattest;

// Runs the comparison words and FMAX/FMIN over tables of operands and checks the flag or the float
// that is left. In the two flag tests the index k joins a word in names[] to its expected value in
// want[], so both lists must keep the same order. A true flag is -1, a cell with all its bits set,
// and false is 0. Values placed beneath the operands show that nothing else is consumed.
struct Pair {
    double r1, r2;          // r2 on top
    bool eq, ne, lt, gt, le, ge;
};

// 4.9e-324 is the smallest positive subnormal; if it were flushed to zero, the last row would come
// out equal instead of greater.
const Pair pairs[] = {
    {1, 2, false, true, true, false, true, false},
    {2, 1, false, true, false, true, false, true},
    {1, 1, true, false, false, false, true, true},
    {0.0, -0.0, true, false, false, false, true, true},
    {-0.0, 0.0, true, false, false, false, true, true},
    {qnan, 1, false, true, false, false, false, false},
    {1, qnan, false, true, false, false, false, false},
    {qnan, qnan, false, true, false, false, false, false},
    {-qnan, 0.0, false, true, false, false, false, false},
    {-infinity, infinity, false, true, true, false, true, false},
    {infinity, infinity, true, false, false, false, true, true},
    {4.9e-324, 0.0, false, true, false, true, false, true},
};

TEST(FloatCompare, TwoOperandsAgainstTable) {
    const char* names[] = {"F=", "F<>", "F<", "F>", "F<=", "F>="};
    test::Machine m;
    for (const Pair& p : pairs) {
        const bool want[] = {p.eq, p.ne, p.lt, p.gt, p.le, p.ge};
        for (int k = 0; k < 6; ++k) {
            auto r = m.primitive(names[k], {p.r1, p.r2}, {42});
            ASSERT_EQ(r.data.size(), 2u) << names[k];
            EXPECT_EQ(r.data[0], 42);
            EXPECT_EQ(r.data[1], want[k] ? -1 : 0) << show(p.r1) << " " << show(p.r2) << " " << names[k];
            EXPECT_TRUE(r.floats.empty()) << names[k];
        }
    }
}

// The unnamed namespace keeps this type apart from the Single in convert_test.cpp, which has other
// fields.
struct Single {
    double r;
    bool eq, ne, lt, gt, le, ge;
};

// -0.0 and -qnan have the sign bit set and still are not below zero, so F0< cannot go by that bit
// alone.
const Single singles[] = {
    {0.0, true, false, false, false, true, true},
    {-0.0, true, false, false, false, true, true},
    {1, false, true, false, true, false, true},
    {-1, false, true, true, false, true, false},
    {4.9e-324, false, true, false, true, false, true},
    {-4.9e-324, false, true, true, false, true, false},
    {infinity, false, true, false, true, false, true},
    {-infinity, false, true, true, false, true, false},
    {qnan, false, true, false, false, false, false},
    {-qnan, false, true, false, false, false, false},
};

TEST(FloatCompare, AgainstZeroTable) {
    const char* names[] = {"F0=", "F0<>", "F0<", "F0>", "F0<=", "F0>="};
    test::Machine m;
    for (const Single& s : singles) {
        const bool want[] = {s.eq, s.ne, s.lt, s.gt, s.le, s.ge};
        for (int k = 0; k < 6; ++k) {
            // These words take one float, so the 7.0 must remain, whereas the two-operand test
            // expects an empty float stack.
            auto r = m.primitive(names[k], {7.0, s.r});
            ASSERT_EQ(r.data.size(), 1u) << names[k];
            EXPECT_EQ(r.data[0], want[k] ? -1 : 0) << show(s.r) << " " << names[k];
            ASSERT_EQ(r.floats.size(), 1u) << names[k];
            EXPECT_EQ(r.floats[0], 7.0);
        }
    }
}

struct MaxMin {
    double r1, r2, max, min;
};

// The rows all follow from the one test r1 < r2: when it holds FMAX gives r2 and FMIN r1,
// otherwise FMAX gives r1 and FMIN r2. For 1 and qnan it is false, so FMAX gives 1 and FMIN gives
// qnan.
const MaxMin maxmins[] = {
    {0.0, -0.0, 0.0, -0.0},     // ties: FMAX keeps r1, FMIN takes r2
    {-0.0, 0.0, -0.0, 0.0},
    {1, qnan, 1, qnan},           // unordered: the same rule
    {qnan, 1, qnan, 1},
    {1, 2, 2, 1},
    {2, 1, 2, 1},
    {-infinity, infinity, infinity, -infinity},
    {3, 3, 3, 3},
};

TEST(FloatCompare, MaxMinOperandOrder) {
    test::Machine m;
    for (const MaxMin& c : maxmins) {
        auto r = m.primitive("FMAX", {9.0, c.r1, c.r2});
        ASSERT_EQ(r.floats.size(), 2u);
        EXPECT_EQ(r.floats[0], 9.0);
        // The rows with two zeros need same(), as == would accept either operand.
        EXPECT_TRUE(same(r.floats[1], c.max)) << "FMAX " << show(c.r1) << " " << show(c.r2) << " gave " << show(r.floats[1]);
        r = m.primitive("FMIN", {9.0, c.r1, c.r2});
        ASSERT_EQ(r.floats.size(), 2u);
        EXPECT_TRUE(same(r.floats[1], c.min)) << "FMIN " << show(c.r1) << " " << show(c.r2) << " gave " << show(r.floats[1]);
        EXPECT_TRUE(r.data.empty());
    }
}

}  // namespace
