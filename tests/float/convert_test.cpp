// Conversions between floats and double cells, and float memory in both formats.
#include <cstring>
#include <limits>

#include "float_support.h"

namespace {

using namespace floattest;

// Checks conversions between floats and double cells, the float memory words and float address
// arithmetic against tables of exact values. A double cell is a 64-bit integer in two 32-bit
// cells, the low one first and the high one on top, and the tests split and join it through
// unsigned types. The memory tests load floats_in and data_in before each run, store into the
// middle of a filled buffer, then fetch from the same address, so bytes changed outside the target
// stand out.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// d is the 64-bit integer of the double cell, not a C++ double.
struct ToDouble {
    double r;
    std::int64_t d;
};

// int64_min is both the true result for -2^63 and the answer for NaN and out-of-range input, so
// the result alone does not tell them apart. 4294967296.5 needs the high cell: it truncates to
// 2^32, which is low cell 0 and high cell 1.
const ToDouble to_double_cases[] = {
    {-2.5, -2},
    {2.9, 2},
    {0.999, 0},
    {-0.999, 0},
    {-0.0, 0},
    {4.9e-324, 0},
    {4294967296.5, 4294967296},
    {-4294967297.75, -4294967297},
    {2147483648.0, 2147483648},
    {9007199254740993.0, 9007199254740992},       // 2^53 + 1 is not a double
    {0x1p63 - 1024, 0x7ffffffffffffc00},          // the largest double below 2^63
    {-(0x1p63 - 1024), -0x7ffffffffffffc00},
    {-0x1p63, int64_min},                         // fits exactly
    {0x1p63, int64_min},                          // out of range from here on
    {1e19, int64_min},
    {-1e19, int64_min},
    {1e300, int64_min},
    {infinity, int64_min},
    {-infinity, int64_min},
    {qnan, int64_min},
    {-qnan, int64_min},
};

TEST(FloatConvert, FToDTruncatesAndSaturatesToMinimum) {
    test::Machine m;
    for (const ToDouble& c : to_double_cases) {
        auto r = m.primitive("F>D", {c.r}, {5});
        ASSERT_EQ(r.data.size(), 3u);
        EXPECT_EQ(r.data[0], 5);
        // Going through uint32_t stops a low cell with its top bit set from being sign-extended
        // over the high half: 2147483648 arrives as the cells 0x80000000 and 0.
        auto lo = static_cast<std::uint32_t>(r.data[1]);
        auto hi = static_cast<std::uint32_t>(r.data[2]);
        std::int64_t got = static_cast<std::int64_t>((static_cast<std::uint64_t>(hi) << 32) | lo);
        EXPECT_EQ(got, c.d) << show(c.r);
        EXPECT_TRUE(r.floats.empty());
    }
}

TEST(FloatConvert, FToDSentinelCells) {
    test::Machine m;
    auto r = m.primitive("F>D", {1e19});
    // This is -2^63 in cells: a low half of 0 with the high half 0x80000000 above it.
    EXPECT_EQ(r.data, std::vector<Cell>({0, static_cast<Cell>(0x80000000u)}));
}

struct FromDouble {
    std::int64_t d;
    double r;
};

// 9007199254740993 is 2^53 + 1, midway between 2^53 and 2^53 + 2, and goes down to the even one;
// 2^53 + 3 goes up to 2^53 + 4 by the same rule. Near the top, doubles below 2^63 are 1024 apart,
// so the midpoint is 2^63 - 512, or 0x7ffffffffffffe00.
const FromDouble from_double_cases[] = {
    {0, 0.0},
    {-1, -1.0},
    {2147483648, 2147483648.0},                   // low cell with its top bit set
    {8589934591, 8589934591.0},
    {-4294967296, -4294967296.0},
    {9007199254740993, 9007199254740992.0},       // halfway: to the even neighbour
    {9007199254740995, 9007199254740996.0},
    {0x7ffffffffffffdff, 0x1p63 - 1024},          // just below halfway
    {0x7ffffffffffffe00, 0x1p63},                 // halfway, even is 2^63
    {std::numeric_limits<std::int64_t>::max(), 0x1p63},
    {int64_min, -0x1p63},
    {-9007199254740993, -9007199254740992.0},
};

TEST(FloatConvert, DToFRoundsOnceToNearestEven) {
    test::Machine m;
    for (const FromDouble& c : from_double_cases) {
        auto u = static_cast<std::uint64_t>(c.d);
        // Working on the unsigned copy makes the split plain: -4294967296 becomes low cell 0 and
        // high cell 0xffffffff.
        auto r = m.primitive("D>F", {}, {3, static_cast<Cell>(u & 0xffffffffu), static_cast<Cell>(u >> 32)});
        EXPECT_EQ(r.data, std::vector<Cell>({3}));
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], c.r)) << c.d << " gave " << show(r.floats[0]);
    }
}

TEST(FloatConvert, DoubleCellsSurviveTheRoundTrip) {
    test::Machine m;
    // A double holds each of these exactly; a value such as 2^53 + 1 would be rounded by D>F and
    // could not come back.
    const std::int64_t values[] = {0, 1, -1, 123456789012345, -(std::int64_t{1} << 53), int64_min};
    for (std::int64_t d : values) {
        auto u = static_cast<std::uint64_t>(d);
        m.data_in = {static_cast<Cell>(u & 0xffffffffu), static_cast<Cell>(u >> 32)};
        m.floats_in = {};
        auto r = m.run({m.prim("D>F"), m.prim("F>D")});
        ASSERT_EQ(r.data.size(), 2u);
        EXPECT_EQ(r.data[0], static_cast<Cell>(u & 0xffffffffu)) << d;
        EXPECT_EQ(r.data[1], static_cast<Cell>(u >> 32)) << d;
    }
}

struct Single {
    double stored;
    // Widening a single to a double is exact, so a difference from stored comes from the rounding
    // in SF!.
    double read_back;
};

// Singles just above 1 are 2^-23 apart, so 1 + 3 * 2^-24 is midway between 1 + 2^-23 and 1 + 2^-22
// and goes to the latter, which is even.
const Single single_cases[] = {
    {1.0, 1.0},
    {1e30, static_cast<double>(1e30f)},           // the nearest single
    {0.1, static_cast<double>(0.1f)},
    {1 + 0x1p-24, 1.0},                           // halfway: to even
    {1 + 3 * 0x1p-24, 1 + 0x1p-22},
    {1 + 0x1p-24 + 0x1p-40, 1 + 0x1p-23},         // just above halfway
    {1e40, infinity},                                  // beyond the single range
    {-1e40, -infinity},
    {0x1.fffffefp127, 3.4028234663852886e38},    // just below halfway above the largest
    {0x1.ffffffp127, infinity},                        // halfway above the largest: to even, infinity
    {1e-40, static_cast<double>(1e-40f)},         // a single subnormal
    {1e-50, 0.0},
    {-1e-50, -0.0},
    {-0.0, -0.0},
    {infinity, infinity},
    {qnan, qnan},
};

TEST(FloatMemory, SingleStoreRoundsAndFetchWidens) {
    test::Machine m;
    for (const Single& c : single_cases) {
        unsigned char buffer[12];
        std::memset(buffer, 0xa5, sizeof buffer);
        m.floats_in = {c.stored};
        // The single occupies bytes 3 to 6, and the eight bytes around it must keep their fill.
        m.data_in = {addr(buffer + 3)};
        auto r = m.run({m.prim("SF!")});
        EXPECT_TRUE(r.floats.empty());
        EXPECT_TRUE(r.data.empty());
        for (int k : {0, 1, 2, 7, 8, 9, 10, 11}) EXPECT_EQ(buffer[k], 0xa5) << "byte " << k << " of " << show(c.stored);
        float want = static_cast<float>(c.read_back);
        float got;
        std::memcpy(&got, buffer + 3, 4);
        // For a NaN it is enough that the stored single is a NaN too; its exact bits are left
        // open.
        if (std::isnan(c.read_back)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            // Comparing bits tells -0.0 from 0.0, which matters for -1e-50, whose underflow must
            // keep the sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << show(c.stored);
        }
        // With floats_in emptied, the one float found after the run has to come from SF@.
        m.floats_in = {};
        m.data_in = {addr(buffer + 3)};
        r = m.run({m.prim("SF@")});
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], c.read_back)) << show(c.stored) << " read back " << show(r.floats[0]);
    }
}

TEST(FloatMemory, SingleFetchOfBitPatterns) {
    const std::pair<std::uint32_t, double> patterns[] = {
        {0x3f800000, 1.0}, {0xbf800000, -1.0}, {0x7f800000, infinity}, {0xff800000, -infinity},
        {0x00000001, 0x1p-149}, {0x80000000, -0.0}, {0x7f7fffff, 3.4028234663852886e38},
    };
    test::Machine m;
    for (auto [pattern, value] : patterns) {
        m.floats_in = {};
        // The pattern is read straight from this loop variable, so SF@ is tested here without
        // relying on SF!.
        m.data_in = {addr(&pattern)};
        auto r = m.run({m.prim("SF@")});
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], value)) << std::hex << pattern;
    }
}

TEST(FloatMemory, DoubleStoreAndFetchAnyAlignment) {
    const char* stores[] = {"F!", "DF!"};
    const char* fetches[] = {"F@", "DF@"};
    const double values[] = {1.5, -0.0, qnan, -infinity, 4.9e-324, 0.1};
    test::Machine m;
    for (int k = 0; k < 2; ++k) {
        // Offsets 0 and 1 cannot both be even addresses, so some accesses are misaligned wherever
        // the buffer lies.
        for (int offset : {0, 1, 3, 4}) {
            for (double v : values) {
                unsigned char buffer[24];
                std::memset(buffer, 0x5a, sizeof buffer);
                m.floats_in = {v};
                m.data_in = {addr(buffer + 8 + offset)};
                auto r = m.run({m.prim(stores[k])});
                EXPECT_TRUE(r.floats.empty());
                double stored;
                std::memcpy(&stored, buffer + 8 + offset, 8);
                // Bits are compared because the values include a NaN, which is unequal to itself,
                // and -0.0.
                EXPECT_EQ(bits(stored), bits(v)) << stores[k];
                for (int b = 0; b < 24; ++b) {
                    // For offset 3 the value fills bytes 11 to 18, so the bytes below 11 and from
                    // 19 on must still hold the fill.
                    bool outside = b < 8 + offset || b >= 16 + offset;
                    EXPECT_TRUE(!outside || buffer[b] == 0x5a) << stores[k] << " byte " << b;
                }
                // The 2.0 shows that a fetch pushes its result above what is already on the float
                // stack.
                m.floats_in = {2.0};
                m.data_in = {addr(buffer + 8 + offset)};
                r = m.run({m.prim(fetches[k])});
                ASSERT_EQ(r.floats.size(), 2u);
                EXPECT_EQ(r.floats[0], 2.0);
                EXPECT_EQ(bits(r.floats[1]), bits(v)) << fetches[k];
                EXPECT_TRUE(r.data.empty());
            }
        }
    }
}

struct Address {
    const char* name;
    Cell in, out;
};

// Results keep the low 32 bits: 0xfffffffc + 8 gives 4, 0x20000001 * 8 gives 8, and aligning
// 0xfffffff9 up to a multiple of 8 gives 0. The large constants need the cast because braces
// reject a narrowing conversion to the signed Cell.
const Address address_cases[] = {
    {"FLOAT+", 100, 108},
    {"FLOAT+", static_cast<Cell>(0xfffffffc), 4},
    {"FLOATS", 3, 24},
    {"FLOATS", -3, -24},
    {"FLOATS", 0x20000001, 8},
    {"SFLOATS", 5, 20},
    {"SFLOATS", -1, -4},
    {"DFLOATS", 7, 56},
    {"DFLOATS", -2, -16},
    {"SFALIGNED", 5, 8},
    {"SFALIGNED", 8, 8},
    {"SFALIGNED", 0, 0},
    {"SFALIGNED", 7, 8},
    {"DFALIGNED", 9, 16},
    {"DFALIGNED", 16, 16},
    {"DFALIGNED", 1, 8},
    {"DFALIGNED", static_cast<Cell>(0xfffffff9), 0},
};

TEST(FloatAddress, ArithmeticWrapsModulo32Bits) {
    test::Machine m;
    for (const Address& c : address_cases) {
        // The 1.0 and the 11 must come back unchanged, as these words replace just the top data
        // cell.
        auto r = m.primitive(c.name, {1.0}, {11, c.in});
        EXPECT_EQ(r.data, std::vector<Cell>({11, c.out})) << c.name << " " << c.in;
        EXPECT_EQ(r.floats, std::vector<Float>({1.0}));
    }
}

}  // namespace
