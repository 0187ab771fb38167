// >FLOAT: the accepted decimal forms (with the D exponent letter, a bare exponent
// letter, surrounding blanks, the empty string and a lone minus) and the rejected
// ones; a rejected string leaves the float stack alone.
#include <cstring>
#include <string>

#include "float_support.h"

namespace {

using namespace floattest;

struct Accepted {
    std::string text;
    double value;
};

const Accepted accepted[] = {
    {"1.5E2", 150}, {"1.5e+2", 150}, {"1.5d2", 150}, {"1.5D2", 150},
    {"1.5E", 1.5}, {"1.5d", 1.5}, {"1.5e", 1.5}, {"1.5D", 1.5},
    {"  2.5  ", 2.5}, {"\t2.5\r\n", 2.5}, {"2.5\v\f", 2.5},
    {"-1.5E2", -150}, {"+3", 3}, {"-0", -0.0}, {"--5", 5},
    {"", 0.0}, {"-", -0.0}, {"E", 0.0}, {"e", 0.0}, {"D", 0.0}, {"d", 0.0}, {"-E", -0.0},
    {"1.5e-2", 0.015}, {"1.5D+2", 150}, {"1.5d-2", 0.015}, {"1.5E ", 1.5},
    {".5", 0.5}, {"5.", 5}, {"0.1", 0.1}, {"123456789012345678901234567890", 123456789012345678901234567890.0},
    {"1e400", infinity}, {"-1e400", -infinity}, {"1e-400", 0.0}, {"4.9e-324", 4.9406564584124654e-324},
};

test::Result convert(test::Machine& m, const std::string& text, std::size_t extra = 0) {
    // The characters are followed by junk, as a Forth string need not end in a NUL.
    std::string stored = text + "9x" + std::string(extra, '7');
    auto r = m.primitive(">FLOAT", {11.0}, {5, addr(stored.data()), static_cast<Cell>(text.size())});
    EXPECT_EQ(stored.substr(0, text.size()), text) << "the image's string was changed";
    return r;
}

TEST(ToFloat, AcceptedForms) {
    test::Machine m;
    for (const Accepted& c : accepted) {
        auto r = convert(m, c.text);
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(r.data, std::vector<Cell>({5, -1}));
        ASSERT_EQ(r.floats.size(), 2u);
        EXPECT_EQ(r.floats[0], 11.0);
        EXPECT_TRUE(same(r.floats[1], c.value)) << show(r.floats[1]);
    }
}

const std::string rejected[] = {
    "   ", " ", "\t", "1.5E+", "1.5e-", "1,5", "abc", "1.5x", "1.5E2.0", "--", "d2",
    ".", "e5", "1.5 E2", "1.5dd", "1.5ED2", "1..5", std::string("1.5\0" "7", 5), "1.5E2 x",
};

TEST(ToFloat, RejectedFormsLeaveTheFloatStack) {
    test::Machine m;
    for (const std::string& text : rejected) {
        auto r = convert(m, text);
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(r.data, std::vector<Cell>({5, 0}));
        EXPECT_EQ(r.floats, std::vector<Float>({11.0}));
    }
}

TEST(ToFloat, LongStringsGrowTheConversionBuffer) {
    test::Machine m;
    std::string digits = "0." + std::string(5000, '0') + "1e5001";
    auto r = convert(m, digits);
    EXPECT_EQ(r.data, std::vector<Cell>({5, -1}));
    ASSERT_EQ(r.floats.size(), 2u);
    EXPECT_EQ(r.floats[1], 1.0);
    r = convert(m, "7.25", 100);
    ASSERT_EQ(r.floats.size(), 2u);
    EXPECT_EQ(r.floats[1], 7.25);
}

}  // namespace
