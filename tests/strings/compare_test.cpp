// COMPARE, -TEXT and -TEXT-NOCASE leave -1, 0 or 1; bytes compare unsigned and
// only a-z fold to A-Z.
#include <string>

#include "support/stack_cases.h"

namespace {

using test::Machine;
using vm::Cell;

// The cell points into the string's own storage, so the string must stay alive and unchanged until
// the primitive has run.
Cell address(const std::string& s) { return vm::to_cell(s.data()); }

struct TwoStrings {
    std::string a, b;
    Cell expect;
};

TEST(Compare, OrdersByBytesThenByLength) {
    // The pair "\x80" and "\x01" separates unsigned from signed bytes: 128 is above 1, but read
    // signed it would be -128 and give -1. The strings with a zero byte are built with an explicit
    // length, since a plain literal would end at the zero and both would compare equal as "a".
    const std::vector<TwoStrings> cases = {
        {"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "abc", 0},
        {"ab", "abc", -1},  {"abc", "ab", 1},  {"", "", 0},
        {"", "a", -1},      {"a", "", 1},      {"abc", "ABC", 1},
        {"ABC", "abc", -1}, {"b", "abc", 1},   {"\x80", "\x01", 1},
        {"\x01", "\xff", -1}, {std::string("a\0b", 3), std::string("a\0c", 3), -1},
        {"abcdefgh", "abcdefgi", -1},
    };
    Machine run;
    for (const TwoStrings& c : cases) {
        SCOPED_TRACE("\"" + c.a + "\" \"" + c.b + "\"");
        // The 42 lies below the four arguments and must still be there afterwards, which shows
        // that COMPARE takes exactly four cells and leaves one.
        std::vector<Cell> in = {42, address(c.a), static_cast<Cell>(c.a.size()), address(c.b),
                                static_cast<Cell>(c.b.size())};
        EXPECT_EQ(run("COMPARE", in), (std::vector<Cell>{42, c.expect}));
    }
}

// Equal common parts leave the length difference, taken modulo 2^32 and read
// signed: no byte is read when one length is 0.
TEST(Compare, LengthDifferenceIsReadSigned) {
    Machine run;
    std::string s = "x";
    // 0 - 0x80000001 wraps to 0x7fffffff, which is positive, so the result is 1 although the
    // second length is the larger one unsigned.
    EXPECT_EQ(run("COMPARE", {address(s), 0, address(s), static_cast<Cell>(0x80000001u)}), std::vector<Cell>{1});
    // 0 - 0x7fffffff is 0x80000001, negative when read signed, hence -1.
    EXPECT_EQ(run("COMPARE", {address(s), 0, address(s), 0x7fffffff}), std::vector<Cell>{-1});
}

TEST(MinusText, CaseSensitiveAndCaseInsensitive) {
    struct TextCase {
        std::string a, b;
        Cell count;
        Cell exact, nocase;
    };
    const std::vector<TextCase> cases = {
        {"abc", "ABC", 3, 1, 0},
        {"ABC", "abc", 3, -1, 0},
        {"abc", "abc", 3, 0, 0},
        {"abc", "abd", 3, -1, -1},
        {"abd", "ABC", 3, 1, 1},
        {"abc", "abd", 2, 0, 0},
        {"abc", "xyz", 0, 0, 0},
        // Folding makes [ (91) greater than a (97 -> 65).
        {"[", "a", 1, -1, 1},
        // Bytes from 128 up do not fold: 0xE4 and 0xC4 differ either way.
        {"\xe4", "\xc4", 1, 1, 1},
        {"\x80", "\x01", 1, 1, 1},
    };
    Machine run;
    for (const TextCase& c : cases) {
        SCOPED_TRACE("\"" + c.a + "\" \"" + c.b + "\" " + std::to_string(c.count));
        // One count serves both strings, so it must not exceed the shorter one.
        std::vector<Cell> in = {42, address(c.a), c.count, address(c.b)};
        EXPECT_EQ(run("-TEXT", in), (std::vector<Cell>{42, c.exact}));
        EXPECT_EQ(run("-TEXT-NOCASE", in), (std::vector<Cell>{42, c.nocase}));
    }
}

// -TEXT-NOCASE reads its count signed: a negative count compares equal.
TEST(MinusText, NegativeCountCaseInsensitiveIsEqual) {
    Machine run;
    std::string a = "abc", b = "xyz";
    // Read unsigned, -1 would be a huge count and the first bytes, a against x, would already give
    // -1.
    EXPECT_EQ(run("-TEXT-NOCASE", {address(a), -1, address(b)}), std::vector<Cell>{0});
    EXPECT_EQ(run("-TEXT-NOCASE", {address(a), vm::Cell(0x80000000u), address(b)}), std::vector<Cell>{0});
}

TEST(ToUpper, FoldsOnlyLowercaseAsciiOfTheLowByte) {
    // Only the low byte counts: 353 is 0x161 and -159 is 0xffffff61, so both reduce to 0x61 (97)
    // and fold to 65. The upper bits are cleared even when nothing folds, as -1 giving 255 shows.
    test::check_cases({
        {"TO-UPPER", {97}, {65}},
        {"TO-UPPER", {122}, {90}},
        {"TO-UPPER", {65}, {65}},
        {"TO-UPPER", {96}, {96}},
        {"TO-UPPER", {123}, {123}},
        {"TO-UPPER", {64}, {64}},
        {"TO-UPPER", {228}, {228}},
        {"TO-UPPER", {255}, {255}},
        {"TO-UPPER", {353}, {65}},
        {"TO-UPPER", {0x100}, {0}},
        {"TO-UPPER", {-1}, {255}},
        {"TO-UPPER", {-159}, {65}},
        {"TO-UPPER", {42, 98}, {42, 66}},
    });
}

}  // namespace
