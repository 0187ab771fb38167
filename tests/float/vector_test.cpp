// FDOT and F*+!: strided walks with zero, negative and mixed strides, overlapping
// vectors (each x(i) is read just before y(i) is written), and the extended
// precision of the intermediate values.
#include <vector>

#include "float_support.h"

namespace {

using namespace floattest;

struct Dot {
    const char* what;
    std::vector<Float> x, y;
    int xstart, xstride, ystart, ystride;   // element indices and strides in floats
    Cell count;
    double want;
};

const Dot dots[] = {
    {"plain", {1, 2, 3}, {4, 5, 6}, 0, 1, 0, 1, 3, 32},
    {"both strides zero", {3}, {2}, 0, 0, 0, 0, 4, 24},
    {"x reversed", {1, 2, 3}, {4, 5, 6}, 2, -1, 0, 1, 3, 28},
    {"both reversed", {1, 2, 3}, {4, 5, 6}, 2, -1, 2, -1, 3, 32},
    {"every other x", {1, 9, 2, 9, 3}, {4, 5, 6}, 0, 2, 0, 1, 3, 32},
    {"x stride zero", {2}, {1, 2, 3, 4}, 0, 0, 0, 1, 4, 20},
    {"count one", {-1.5}, {4}, 0, 1, 0, 1, 1, -6},
    // The sum is kept in extended precision: 1e16 + 1 is exact there.
    {"extended sum", {1e16, 1, -1e16}, {1, 1, 1}, 0, 1, 0, 1, 3, 1},
    // So are the products: (1 + 2^-30)^2 - 1 keeps its 2^-60.
    {"extended product", {1 + 0x1p-30, -1}, {1 + 0x1p-30, 1}, 0, 1, 0, 1, 2, 0x1p-29 + 0x1p-60},
    {"overflowing product", {1e300, -1e300}, {1e300, 1e300}, 0, 1, 0, 1, 2, 0.0},
};

TEST(FDot, StridedSums) {
    test::Machine m;
    for (const Dot& c : dots) {
        std::vector<Float> x = c.x, y = c.y;
        m.floats_in = {8.0};
        m.data_in = {21, addr(&x[c.xstart]), c.xstride * 8, addr(&y[c.ystart]), c.ystride * 8, c.count};
        auto r = m.run({m.prim("FDOT")});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.data, std::vector<Cell>({21}));
        ASSERT_EQ(r.floats.size(), 2u);
        EXPECT_EQ(r.floats[0], 8.0);
        EXPECT_TRUE(same(r.floats[1], c.want)) << show(r.floats[1]);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(FDot, CountZeroPushesPlusZeroAndReadsNothing) {
    test::Machine m;
    // Address 0 would fault if it were read.
    m.data_in = {0, 8, 0, 8, 0};
    auto r = m.run({m.prim("FDOT")});
    ASSERT_EQ(r.floats.size(), 1u);
    EXPECT_EQ(bits(r.floats[0]), bits(0.0));
    EXPECT_TRUE(r.data.empty());
}

TEST(FDot, SumStartsAtPlusZero) {
    // Products of -0 added to a +0 start give +0.
    std::vector<Float> x = {-0.0, -0.0}, y = {1, 1};
    test::Machine m;
    m.data_in = {addr(x.data()), 8, addr(y.data()), 8, 2};
    auto r = m.run({m.prim("FDOT")});
    ASSERT_EQ(r.floats.size(), 1u);
    EXPECT_EQ(bits(r.floats[0]), bits(0.0));
}

struct Axpy {
    const char* what;
    std::vector<Float> memory;   // x and y both live here
    int xstart, xstride, ystart, ystride;
    Cell count;
    double ra;
    std::vector<Float> after;
};

const Axpy axpys[] = {
    {"separate", {1, 2, 3, 10, 20, 30}, 0, 1, 3, 1, 3, 2, {1, 2, 3, 12, 24, 36}},
    {"count zero", {1, 2}, 0, 1, 1, 1, 0, 5, {1, 2}},
    // y one ahead of x: each x(i) is the y(i-1) just written, a running sum.
    {"y overlaps ahead", {1, 1, 1, 1}, 0, 1, 1, 1, 3, 1, {1, 2, 3, 4}},
    // y one behind x: x(i) is read before anything writes it.
    {"y overlaps behind", {1, 2, 3, 4}, 1, 1, 0, 1, 3, 1, {3, 5, 7, 4}},
    {"x is y", {1, 2}, 0, 1, 0, 1, 2, 2, {3, 6}},
    {"y stride zero accumulates", {1, 2, 3, 0}, 0, 1, 3, 0, 3, 1, {1, 2, 3, 6}},
    {"x stride zero", {2, 1, 1, 1}, 0, 0, 1, 1, 3, 3, {2, 7, 7, 7}},
    {"negative strides", {1, 2, 3, 10, 20, 30}, 2, -1, 5, -1, 3, 1, {1, 2, 3, 11, 22, 33}},
    {"mixed strides", {1, 2, 3, 10, 20, 30}, 2, -1, 3, 1, 3, 1, {1, 2, 3, 13, 22, 31}},
    // ra * x + y is rounded once: (1 + 2^-30)^2 - 1 keeps its 2^-60.
    {"extended", {1 + 0x1p-30, -1}, 0, 1, 1, 1, 1, 1 + 0x1p-30, {1 + 0x1p-30, 0x1p-29 + 0x1p-60}},
};

TEST(FStarPlusStore, UpdatesYInOrder) {
    test::Machine m;
    for (const Axpy& c : axpys) {
        std::vector<Float> memory = c.memory;
        m.floats_in = {8.0, c.ra};
        m.data_in = {21, addr(&memory[c.xstart]), c.xstride * 8, addr(&memory[c.ystart]), c.ystride * 8, c.count};
        auto r = m.run({m.prim("F*+!")});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.data, std::vector<Cell>({21}));
        EXPECT_EQ(r.floats, std::vector<Float>({8.0}));
        EXPECT_EQ(memory, c.after);
    }
}

TEST(FStarPlusStore, CountZeroTouchesNoMemory) {
    test::Machine m;
    m.floats_in = {2.0};
    m.data_in = {0, 8, 0, 8, 0};
    auto r = m.run({m.prim("F*+!")});
    EXPECT_TRUE(r.floats.empty());
    EXPECT_TRUE(r.data.empty());
}

}  // namespace
