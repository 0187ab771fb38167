// Float-stack manipulation: whole 8-byte floats move, the data stack stays as it is
// (FPICK only consumes its index).
#include "float_support.h"

namespace {

using namespace floattest;

struct Shuffle {
    const char* name;
    std::vector<Float> in, out;   // deepest first
};

const Shuffle shuffles[] = {
    {"FDROP", {1, 2}, {1}},
    {"FDUP", {1, 2}, {1, 2, 2}},
    {"FSWAP", {1, 2, 3}, {1, 3, 2}},
    {"FOVER", {1, 2, 3}, {1, 2, 3, 2}},
    {"FROT", {0, 1, 2, 3}, {0, 2, 3, 1}},
    {"FNIP", {1, 2, 3}, {1, 3}},
    {"FTUCK", {1, 2, 3}, {1, 3, 2, 3}},
};

TEST(FloatStack, ShufflesTable) {
    test::Machine m;
    for (const Shuffle& c : shuffles) {
        auto r = m.primitive(c.name, c.in, {-8, 9});
        EXPECT_EQ(r.floats, c.out) << c.name;
        EXPECT_EQ(r.data, std::vector<Cell>({-8, 9})) << c.name;
    }
}

TEST(FloatStack, ShufflesMoveAllEightBytes) {
    // NaN payloads and signed zeros survive, which a move through the x87 unit or
    // an integer truncation would not guarantee.
    double odd = std::bit_cast<double>(0x7ff4000000000001ull);   // a signalling NaN
    test::Machine m;
    auto r = m.primitive("FSWAP", {odd, -0.0});
    ASSERT_EQ(r.floats.size(), 2u);
    EXPECT_EQ(bits(r.floats[0]), bits(-0.0));
    EXPECT_EQ(bits(r.floats[1]), bits(odd));
    r = m.primitive("FDUP", {odd});
    ASSERT_EQ(r.floats.size(), 2u);
    EXPECT_EQ(bits(r.floats[1]), bits(odd));
}

struct Pick {
    Cell u;
    std::vector<Float> in, out;
};

const Pick picks[] = {
    {0, {1, 2, 3, 4}, {1, 2, 3, 4, 4}},   // as FDUP
    {1, {1, 2, 3, 4}, {1, 2, 3, 4, 3}},   // as FOVER
    {2, {1, 2, 3, 4}, {1, 2, 3, 4, 2}},
    {3, {1, 2, 3, 4}, {1, 2, 3, 4, 1}},   // the deepest of four
};

TEST(FloatStack, PickCopiesTheUthFloat) {
    test::Machine m;
    for (const Pick& c : picks) {
        auto r = m.primitive("FPICK", c.in, {13, c.u});
        EXPECT_EQ(r.floats, c.out) << c.u;
        EXPECT_EQ(r.data, std::vector<Cell>({13})) << c.u;
    }
}

TEST(FloatStack, PickZeroEqualsFDupAndOneEqualsFOver) {
    test::Machine m;
    const std::vector<Float> in = {5.5, -0.25, 3.0};
    const std::pair<Cell, const char*> same_as[] = {{0, "FDUP"}, {1, "FOVER"}};
    for (auto [u, name] : same_as) {
        m.floats_in = in;
        m.data_in = {};
        auto picked = m.run({m.prim("LIT"), u, m.prim("FPICK")});
        m.floats_in = in;
        auto fixed = m.run({m.prim(name)});
        EXPECT_EQ(picked.floats, fixed.floats) << name;
        EXPECT_EQ(picked.data, fixed.data) << name;
    }
}

}  // namespace
