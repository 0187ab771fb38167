// -TRAILING trims spaces only, /STRING advances without clamping, (SCAN-WORD)
// splits off a word delimited by exactly the bytes 9-13 and 32.
#include <string>

#include "support/stack_cases.h"

namespace {

using test::Machine;
using vm::Cell;

Cell address(const std::string& s) { return vm::to_cell(s.data()); }
Cell length(const std::string& s) { return static_cast<Cell>(s.size()); }

TEST(MinusTrailing, TrimsOnlyTrailingSpaces) {
    struct Case {
        std::string text;
        Cell expect;
    };
    const std::vector<Case> cases = {
        {"ab  \t", 5}, {"   ", 0}, {"", 0}, {"ab  ", 2}, {"  ab", 4},
        {"a b ", 3},   {"ab\n", 3}, {std::string("ab \0", 4), 4}, {"ab\xa0", 3},
    };
    Machine run;
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(run("-TRAILING", {42, address(c.text), length(c.text)}),
                  (std::vector<Cell>{42, address(c.text), c.expect}));
    }
}

TEST(SlashString, AdvancesWithoutClamping) {
    const Cell a = 1000;
    test::check_cases({
        {"/STRING", {a, 5, 2}, {a + 2, 3}},
        {"/STRING", {a, 5, 7}, {a + 7, -2}},
        {"/STRING", {a, 5, 0}, {a, 5}},
        {"/STRING", {a, 5, -1}, {a - 1, 6}},
        {"/STRING", {-1, 0, 1}, {0, -1}},
        {"/STRING", {42, a, 5, 5}, {42, a + 5, 0}},
    });
}

struct Span {
    int offset;  // of the word's first byte
    Cell len;
};

Span scan(Machine& run, const std::string& text) {
    std::vector<Cell> out = run("(SCAN-WORD)", {address(text), length(text)});
    EXPECT_EQ(out.size(), 2u);
    return {out[0] - address(text), out[1]};
}

TEST(ScanWord, Examples) {
    Machine run;
    const std::vector<std::pair<std::string, Span>> cases = {
        {"  foo\tbar", {2, 3}},
        {"    ", {4, 0}},
        {"", {0, 0}},
        {"foo", {0, 3}},
        {"x", {0, 1}},
        {" x ", {1, 1}},
    };
    for (const auto& [text, expect] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        Span s = scan(run, text);
        EXPECT_EQ(s.offset, expect.offset);
        EXPECT_EQ(s.len, expect.len);
    }
}

// Every white-space byte skips before the word and ends it.
TEST(ScanWord, EveryWhiteSpaceByteDelimits) {
    Machine run;
    for (char ws : {'\t', '\n', '\v', '\f', '\r', ' '}) {
        SCOPED_TRACE(static_cast<int>(ws));
        std::string text = std::string(2, ws) + "foo" + ws + "bar";
        Span s = scan(run, text);
        EXPECT_EQ(s.offset, 2);
        EXPECT_EQ(s.len, 3);
        std::string only = std::string(3, ws);
        s = scan(run, only);
        EXPECT_EQ(s.offset, 3);
        EXPECT_EQ(s.len, 0);
    }
}

// No other byte is white space: 0, the neighbours of the range 9-13, and 128-255
// are all word characters.
TEST(ScanWord, OtherBytesArePartOfTheWord) {
    Machine run;
    std::vector<int> bytes = {0, 8, 14, 31, 33, 127};
    for (int b = 128; b <= 255; ++b) bytes.push_back(b);
    for (int b : bytes) {
        SCOPED_TRACE(b);
        char c = static_cast<char>(b);
        std::string text = std::string(" ") + c + "x" + c + " y";
        Span s = scan(run, text);
        EXPECT_EQ(s.offset, 1);
        EXPECT_EQ(s.len, 3);
        std::string alone(2, c);
        s = scan(run, alone);
        EXPECT_EQ(s.offset, 0);
        EXPECT_EQ(s.len, 2);
    }
}

// The scan stops at the end of the string, not at a NUL or at what follows.
TEST(ScanWord, StopsAtTheGivenLength) {
    Machine run;
    std::string text = "  abcdef";
    std::vector<Cell> out = run("(SCAN-WORD)", {42, address(text), 5});
    EXPECT_EQ(out, (std::vector<Cell>{42, address(text) + 2, 3}));
    out = run("(SCAN-WORD)", {address(text), 2});
    EXPECT_EQ(out, (std::vector<Cell>{address(text) + 2, 0}));
}

}  // namespace
