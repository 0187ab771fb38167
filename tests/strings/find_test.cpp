// The dictionary searches. A header is a link cell, a count byte (length in bits
// 0-4, flags in bits 5-7) and the name; a hash-chain node is a link cell and the
// address of a header. The searches return the header's address or 0.
#include <array>
#include <cstring>
#include <string>

#include "support/stack_cases.h"
#include "vm/dictionary_layout.h"

namespace {

using test::Machine;
using vm::Byte;
using vm::Cell;
namespace layout = vm::layout;

// A small arena of headers and chain nodes at fixed addresses.
class Arena {
public:
    Cell header(const std::string& name, int count_byte, Cell link = 0) {
        Byte* p = take(layout::name_chars + name.size());
        std::memcpy(p + layout::name_link, &link, 4);
        p[layout::name_count] = static_cast<Byte>(count_byte);
        std::memcpy(p + layout::name_chars, name.data(), name.size());
        return vm::to_cell(p);
    }
    Cell node(Cell header, Cell next = 0) {
        Byte* p = take(layout::node_bytes);
        std::memcpy(p + layout::node_next, &next, 4);
        std::memcpy(p + layout::node_header, &header, 4);
        return vm::to_cell(p);
    }
    // Points the link cell of a header or node at another.
    static void link(Cell from, Cell to) { std::memcpy(vm::to_ptr<Byte>(from), &to, 4); }

private:
    Byte* take(size_t n) {
        used_ = (used_ + 3) & ~size_t{3};
        Byte* p = &bytes_[used_];
        used_ += n;
        return p;
    }
    alignas(4) std::array<Byte, 4096> bytes_{};
    size_t used_ = 0;
};

const std::string name31 = "a-name-of-exactly-31-characters";
const std::string name32 = "a-name-of-exactly-32-characters!";

struct Query {
    std::string name;
    Cell expect;
};

Cell search(Machine& run, const char* prim, const std::string& name, Cell start) {
    std::vector<Cell> out = run(prim, {42, vm::to_cell(name.data()), static_cast<Cell>(name.size()), start});
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 42);
    return out.size() == 2 ? out[1] : -1;
}

void check_queries(const char* prim, Cell start, const std::vector<Query>& queries) {
    Machine run;
    for (const Query& q : queries) {
        SCOPED_TRACE(std::string(prim) + " \"" + q.name + "\"");
        EXPECT_EQ(search(run, prim, q.name, start), q.expect);
    }
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(vm::Byte(c) >= 'a' && vm::Byte(c) <= 'z' ? c - 32 : c);
    return s;
}

TEST(FindList, FollowsLinksIgnoringCaseAndFlags) {
    Arena a;
    Cell over = a.header("over", 0x44);
    Cell long32 = a.header(name32, 0x20, over);  // 32 does not fit: the length field holds 0
    Cell long31 = a.header(name31, 0x20 | 31, long32);
    Cell swap_upper = a.header("SWAP", 0x84, long31);
    Cell swap = a.header("swap", 0x04, swap_upper);
    Cell dup = a.header("DUP", 0xe3, swap);
    check_queries("(FIND-LIST)", dup, {
        {"dup", dup}, {"DUP", dup}, {"Dup", dup},
        {"swap", swap}, {"SWAP", swap},  // the first one reached wins
        {"over", over}, {"OVER", over},
        {upper(name31), long31}, {name31, long31},
        {name31.substr(0, 30) + "X", 0},
        {name32, 0}, {upper(name32), 0}, {name31 + "s", 0},
        {"", long32},  // the length field of 0x20 is 0
        {"du", 0}, {"dupx", 0}, {"rot", 0}, {"dup ", 0},
    });
    // Starting further down the list.
    check_queries("(FIND-LIST)", swap_upper, {{"swap", swap_upper}, {"dup", 0}, {"over", over}});
}

TEST(FindList, EmptyListFindsNothing) {
    check_queries("(FIND-LIST)", 0, {{"dup", 0}, {"", 0}});
}

// Each flag bit on its own leaves the length field alone.
TEST(FindList, EveryFlagBitIsIgnored) {
    for (int flags : {0x20, 0x40, 0x80, 0xe0}) {
        SCOPED_TRACE(flags);
        Arena a;
        Cell rot = a.header("ROT", flags | 3);
        check_queries("(FIND-LIST)", rot, {{"rot", rot}, {"ro", 0}, {"rotx", 0}});
    }
}

TEST(FindHashed, SearchesTheChainNotTheHeaderLinks) {
    Arena a;
    Cell rot = a.header("ROT", 3);
    Cell dup_upper = a.header("DUP", 0xe3, rot);  // its link leads to ROT, which the chain lacks
    Cell dup_lower = a.header("dup", 0x03);
    Cell long31 = a.header(name31, 0x40 | 31);
    Cell long32 = a.header(name32, 0x20);
    Cell n4 = a.node(long32);
    Cell n3 = a.node(long31, n4);
    Cell n2 = a.node(dup_lower, n3);
    Cell chain = a.node(dup_upper, n2);
    check_queries("(FIND-HASHED)", chain, {
        {"Dup", dup_upper}, {"dup", dup_upper}, {"DUP", dup_upper},
        {name31, long31}, {upper(name31), long31},
        {name32, 0}, {"rot", 0}, {"du", 0}, {"", long32},
    });
    check_queries("(FIND-HASHED-CS)", chain, {
        {"Dup", 0}, {"dup", dup_lower}, {"DUP", dup_upper},
        {name31, long31}, {upper(name31), 0},
        {name32, 0}, {"ROT", 0}, {"DU", 0}, {"", long32},
    });
    // FIND-LIST, by contrast, follows the header links.
    check_queries("(FIND-LIST)", dup_upper, {{"rot", rot}});
}

TEST(FindHashed, EmptyChainFindsNothing) {
    check_queries("(FIND-HASHED)", 0, {{"dup", 0}, {"", 0}});
    check_queries("(FIND-HASHED-CS)", 0, {{"dup", 0}, {"", 0}});
}

}  // namespace
