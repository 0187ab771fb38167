// The primitive table that engine returns for a null ip. A program of its own:
// in the double-indirect build every such call makes a new table, which the
// engine then uses, so it must not share a process with other engine tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vm/engine.h"
#include "vm/primitive_names.h"

namespace {

using vm::Cell;

Cell* table() { return vm::to_ptr(vm::engine(nullptr, nullptr, nullptr, nullptr, nullptr)); }

// Entries from the first primitive up to the end mark, counted as relocation counts them.
int entries_before_end_mark(const Cell* symbols) {
    int k = vm::first_primitive;
    while (symbols[k] != 0) ++k;
    return k;
}

// The name table is made from the primitive list on its own; the engine's table must
// end right after the list's last entry.
void expect_table_follows_the_list(const Cell* symbols) {
    const vm::PrimitiveInfo& last = vm::primitive_infos[vm::primitive_info_count - 1];
    EXPECT_EQ(entries_before_end_mark(symbols), last.number + 1);
    EXPECT_EQ(vm::table_entries, last.number + 2);
    // Every listed entry but the does-mark entry takes one cell.
    EXPECT_EQ(vm::primitive_info_count + 2, vm::table_entries);
}

// Where in its page a table lies: NEXT reads it, and a table entry at the same
// place in its page as a stack top stalls the dispatch behind every push.
Cell page_offset(const Cell* symbols) { return vm::to_cell(symbols) & 4095; }

TEST(Table, LayoutOfTheTable) {
    Cell* symbols = table();
    EXPECT_EQ(symbols, vm::primitive_table());
    EXPECT_EQ(page_offset(symbols), 0);
    // The code addresses that the double-indirect entries point at start a page too.
    if (MORVAK_DITC) {
        EXPECT_EQ(page_offset(vm::to_ptr(symbols[vm::first_primitive]) - vm::first_primitive), 0);
    }
    expect_table_follows_the_list(symbols);
    EXPECT_EQ(symbols[7], 0);
    EXPECT_EQ(symbols[vm::table_entries - 1], 0);
    for (int k = 0; k < vm::table_entries - 1; ++k) {
        if (k == 7) continue;
        EXPECT_NE(symbols[k], 0) << k;
    }
    // Code addresses are distinct for every routine and primitive.
    std::vector<Cell> code_addresses;
    for (int k = 0; k < vm::table_entries - 1; ++k) {
        if (k == 7) continue;
        Cell code = symbols[k];
        if (MORVAK_DITC && k >= 8) code = *vm::to_ptr(code);
        code_addresses.push_back(code);
    }
    std::sort(code_addresses.begin(), code_addresses.end());
    EXPECT_EQ(std::adjacent_find(code_addresses.begin(), code_addresses.end()), code_addresses.end());
}

TEST(Table, NameTableQuotesEveryEntry) {
    for (int i = 0; i < vm::primitive_info_count; ++i) {
        const vm::PrimitiveInfo& info = vm::primitive_infos[i];
        EXPECT_EQ(vm::primitive_info(info.number), &info) << info.ident;
        EXPECT_EQ(info.effect[0], '(') << info.ident;
        const std::string meaning = info.meaning;
        EXPECT_TRUE(meaning.size() > 1 && meaning.back() == '.') << info.ident << ": " << meaning;
    }
    EXPECT_EQ(vm::primitive_info(vm::does_mark_entry), nullptr);
    EXPECT_EQ(vm::primitive_info(vm::table_entries - 1), nullptr);
    EXPECT_STREQ(vm::primitive_by_name("pick")->meaning, "Copy the item u places below u (0 PICK is DUP); u is not checked.");
}

TEST(Table, RepeatedCalls) {
    Cell* first = table();
    Cell* second = table();
    if (MORVAK_DITC) {
        // A new table each time, with the same routine entries.
        EXPECT_NE(first, second);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(first[k], second[k]) << k;
        for (int k = 8; k < vm::table_entries - 1; ++k) EXPECT_EQ(*vm::to_ptr(first[k]), *vm::to_ptr(second[k])) << k;
    } else {
        EXPECT_EQ(first, second);
    }
    // The arguments other than ip are not touched.
    Cell guard = 12345;
    vm::engine(nullptr, &guard, &guard, nullptr, nullptr);
    EXPECT_EQ(guard, 12345);
}

TEST(Table, OffsetImageMovesTheDoubleIndirectTable) {
    if (!MORVAK_DITC) GTEST_SKIP() << "only the double-indirect build allocates its table";
    vm::offset_table = true;
    Cell* moved = table();
    vm::offset_table = false;
    // 88 bytes into its block, which must still hold the whole table (the sanitizer
    // build faults here when the block is sized apart from the list).
    expect_table_follows_the_list(moved);
    EXPECT_EQ(page_offset(moved), 88);
    EXPECT_EQ(moved[vm::table_entries - 1], 0);
    EXPECT_EQ(moved[7], 0);
    Cell* plain = table();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(moved[k], plain[k]) << k;
}

}  // namespace
