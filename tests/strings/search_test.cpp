// SEARCH finds the first place of a pattern and keeps both strings when there
// is none; (RULE) finds a triple by its first two cells, as the optimising
// compiler looks up the pairs it fuses.
#include <string>

#include "support/stack_cases.h"

namespace {

using test::Machine;
using vm::Cell;

Cell address(const std::string& s) { return vm::to_cell(s.data()); }

struct SearchCase {
    std::string text, pattern;
    std::size_t text_length;  // of text, what SEARCH is given
    Cell found_at;            // -1: not found
};

TEST(Search, FirstPlaceOrBothStringsKept) {
    const std::vector<SearchCase> cases = {
        {"hello world", "wor", 11, 6},  {"hello world", "xyz", 11, -1}, {"hello", "", 5, 0},
        {"", "", 0, 0},                 {"", "a", 0, -1},               {"abc", "abc", 3, 0},
        {"ab", "abc", 2, -1},           {"abababac", "abac", 8, 4},     {"xabyab", "ab", 6, 1},
        {"abcab", "cab", 4, -1},        {"abcab", "cab", 5, 2},         {"\xff\x80" "a\x80" "b", "\x80" "b", 5, 3},
        {std::string("a\0b\0c", 5), std::string("\0c", 2), 5, 3},
    };
    Machine run;
    for (const SearchCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" \"" + c.pattern + "\"");
        const Cell text = address(c.text), length = static_cast<Cell>(c.text_length);
        std::vector<Cell> in = {42, text, length, address(c.pattern), static_cast<Cell>(c.pattern.size())};
        std::vector<Cell> out = c.found_at < 0 ? std::vector<Cell>{42, text, length, 0}
                                               : std::vector<Cell>{42, text + c.found_at, length - c.found_at, -1};
        EXPECT_EQ(run("SEARCH", in), out);
    }
}

TEST(Rule, FindsTheFirstTripleWithBothCells) {
    const Cell table[] = {1, 2, 30, 1, 3, 40, 5, 2, 50, 1, 2, 60, 0};
    const Cell empty[] = {0};
    struct Case {
        Cell x1, x2;
        const Cell* table;
        Cell expect;
    };
    const Case cases[] = {
        {1, 2, table, 30}, {1, 3, table, 40}, {5, 2, table, 50}, {2, 1, table, 0},
        {5, 3, table, 0},  {0, 0, table, 0},  {1, 2, empty, 0},
    };
    Machine run;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.x2));
        EXPECT_EQ(run("(RULE)", {42, c.x1, c.x2, vm::to_cell(c.table)}), (std::vector<Cell>{42, c.expect}));
    }
}

}  // namespace
