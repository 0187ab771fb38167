// Arithmetic: each operation is one double operation rounded once, infinities
// and NaNs propagate, and the sign-bit operations touch nothing but the sign.
#include "float_support.h"

namespace {

using namespace floattest;

// Feeds tables of operands to the float primitives and compares the doubles they leave. Extra
// values lie beneath the operands, a 7.0 on the float stack and in the binary test a 1 on the data
// stack, to show that an operation takes no more than its own operands. Results go through same()
// because == is false for two NaNs and cannot tell 0.0 from -0.0. The last test goes down to raw
// bits, where a NaN's payload can be followed.
struct Binary {
    const char* name;
    double r1, r2, r3;
};

// In the third F* row the exact product ends in 2^-52 + 2^-53 + 2^-79, just over one and a half
// units in the last place, so it rounds up to 2^-51. The 1e-200 rows underflow to a zero that
// keeps the sign of the product.
const Binary binary_cases[] = {
    {"F+", 1.5, 2.25, 3.75},
    {"F+", 0.1, 0.2, 0.30000000000000004},
    // The exact sum lies just above a halfway point; rounding first to 64 bits
    // (x87) would land on it and then round to even, giving 1.
    {"F+", 1, 0x1p-53 + 0x1p-80, 1 + 0x1p-52},
    {"F+", 0.0, -0.0, 0.0},
    {"F+", -0.0, -0.0, -0.0},
    {"F+", infinity, -infinity, qnan},
    {"F+", 1e308, 1e308, infinity},
    {"F-", 5, 7, -2},
    {"F-", 0.0, 0.0, 0.0},
    {"F-", -0.0, 0.0, -0.0},
    {"F-", 1, 1 - 0x1p-53, 0x1p-53},
    {"F*", 3, -4, -12},
    {"F*", 1 + 0x1p-52, 1 + 0x1p-52, 1 + 0x1p-51},
    {"F*", 1 + 0x1p-27, 1 + 0x1p-26 + 0x1p-52, 1 + 0x1p-26 + 0x1p-27 + 0x1p-51},
    {"F*", 1e-200, 1e-200, 0.0},
    {"F*", -1e-200, 1e-200, -0.0},
    {"F*", 0.0, infinity, qnan},
    {"F*", 1e200, 1e200, infinity},
    {"F/", 1, 3, 0.33333333333333331},
    {"F/", 1, 0.0, infinity},
    {"F/", -1, 0.0, -infinity},
    {"F/", 1, -0.0, -infinity},
    {"F/", 0.0, 0.0, qnan},
    {"F/", infinity, infinity, qnan},
    {"F/", 1, infinity, 0.0},
    {"F**", 2, 10, 1024},
    {"F**", 2, 0.5, 1.4142135623730951},
    {"F**", -8, 1.0 / 3, qnan},
    {"F**", 0.0, -1, infinity},
    {"F**", qnan, 0.0, 1},
    {"F**", 10, 400, infinity},
};

TEST(FloatArith, BinaryOperations) {
    test::Machine m;
    for (const Binary& c : binary_cases) {
        // r2 is pushed last and is the right-hand operand: F- with 5 and 7 gives -2.
        auto r = m.primitive(c.name, {7.0, c.r1, c.r2}, {1});
        ASSERT_EQ(r.floats.size(), 2u) << c.name;
        EXPECT_EQ(r.floats[0], 7.0);
        EXPECT_TRUE(same(r.floats[1], c.r3)) << c.name << " " << show(c.r1) << " " << show(c.r2) << " gave " << show(r.floats[1]);
        EXPECT_EQ(r.data, std::vector<Cell>({1}));
    }
}

// The expected value is computed at run time, since the last bits of pow may differ between host
// libraries.
TEST(FloatArith, PowerMatchesTheHostLibrary) {
    test::Machine m;
    const std::pair<double, double> args[] = {{1.1, 2.7}, {3, -2.5}, {0.5, 1e3}, {-2, 3}, {1e10, 0.1}};
    for (auto [x, y] : args) {
        auto r = m.primitive("F**", {x, y});
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], std::pow(x, y))) << x << " " << y;
    }
}

struct Unary {
    const char* name;
    double r1, r2;
};

// FROUND sends ties to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and -0.5 keeps its sign
// as -0.0. 4503599627370497 is 2^52 + 1, already whole; a rounding done by adding 0.5 would move
// it to the next even integer.
const Unary unary_cases[] = {
    {"FNEGATE", 1.5, -1.5},
    {"FNEGATE", 0.0, -0.0},
    {"FNEGATE", -0.0, 0.0},
    {"FNEGATE", infinity, -infinity},
    {"FABS", -2.5, 2.5},
    {"FABS", -0.0, 0.0},
    {"FABS", -infinity, infinity},
    {"FABS", 3, 3},
    {"FLOOR", -2.5, -3},
    {"FLOOR", 2.5, 2},
    {"FLOOR", -0.5, -1},
    {"FLOOR", 0.5, 0.0},
    {"FLOOR", -0.0, -0.0},
    {"FLOOR", 1e300, 1e300},
    {"FLOOR", -4503599627370495.5, -4503599627370496.0},
    {"FLOOR", infinity, infinity},
    {"FLOOR", qnan, qnan},
    {"FROUND", 2.5, 2},
    {"FROUND", 3.5, 4},
    {"FROUND", -2.5, -2},
    {"FROUND", 0.5, 0.0},
    {"FROUND", -0.5, -0.0},
    {"FROUND", 1.5, 2},
    {"FROUND", 2.4999999999999996, 2},
    {"FROUND", 2.5000000000000004, 3},
    {"FROUND", -3.5, -4},
    {"FROUND", 4503599627370495.5, 4503599627370496.0},
    {"FROUND", 4503599627370497.0, 4503599627370497.0},
    {"FROUND", -infinity, -infinity},
    {"FROUND", qnan, qnan},
};

TEST(FloatArith, UnaryOperations) {
    test::Machine m;
    for (const Unary& c : unary_cases) {
        auto r = m.primitive(c.name, {7.0, c.r1});
        ASSERT_EQ(r.floats.size(), 2u) << c.name;
        EXPECT_EQ(r.floats[0], 7.0);
        EXPECT_TRUE(same(r.floats[1], c.r2)) << c.name << " " << show(c.r1) << " gave " << show(r.floats[1]);
    }
}

TEST(FloatArith, SignOperationsOnNaNTouchOnlyTheSignBit) {
    test::Machine m;
    // A quiet NaN with extra low bits set, so that a change to any bit besides the sign shows up.
    const std::uint64_t payload = 0x7ff8000000012345ull;
    double quiet = std::bit_cast<double>(payload);
    double negative = std::bit_cast<double>(payload | (1ull << 63));
    auto r = m.primitive("FNEGATE", {quiet});
    EXPECT_EQ(bits(r.floats.at(0)), bits(negative));
    r = m.primitive("FNEGATE", {negative});
    EXPECT_EQ(bits(r.floats.at(0)), payload);
    r = m.primitive("FABS", {negative});
    EXPECT_EQ(bits(r.floats.at(0)), payload);
}

}  // namespace
