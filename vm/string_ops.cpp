#include "vm/string_ops.h"

#include <string.h>  // memmem

#include "host/memcmp.h"
#include "vm/dictionary_layout.h"

namespace vm {

void cmove(const Byte* from, Byte* to, UCell n) {
    for (UCell i = 0; i < n; ++i) to[i] = from[i];
}

void cmove_up(const Byte* from, Byte* to, UCell n) {
    while (n > 0) {
        --n;
        to[n] = from[n];
    }
}

Cell compare(const Byte* s1, UCell u1, const Byte* s2, UCell u2) {
    Cell r = host::morvak_memcmp(s1, s2, u1 < u2 ? u1 : u2);
    if (r == 0) r = static_cast<Cell>(u1 - u2);
    return (r > 0) - (r < 0);
}

const Byte* find_text(const Byte* text, UCell n, const Byte* pattern, UCell m) {
    if (m == 0) return text;
    if (m > n) return nullptr;
    return static_cast<const Byte*>(memmem(text, n, pattern, m));
}

Cell find_rule(Cell x1, Cell x2, const Cell* table) {
    for (; table[0] != 0; table += 3)
        if (table[0] == x1 && table[1] == x2) return table[2];
    return 0;
}

UCell trailing_length(const Byte* s, UCell n) {
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

Span scan_word(Cell addr, UCell n) {
    const Byte* p = to_ptr<Byte>(addr);
    const Byte* end = p + n;
    while (p < end && is_white(*p)) ++p;
    const Byte* start = p;
    while (p < end && !is_white(*p)) ++p;
    return {to_cell(start), static_cast<Cell>(p - start)};
}

Cell upper_sum(const Byte* s, UCell n) {
    UCell sum = 0;
    for (UCell i = 0; i < n; ++i) sum += host::fold_case(s[i]);
    return static_cast<Cell>(sum);
}

namespace {

// The rotation for each key width from 0 to 32 bits.
constexpr Byte hash_rotation[33] = {
    5, 0, 1, 2, 3, 4, 5, 5, 5, 5, 3, 5, 5, 5, 5, 7, 5,
    5, 5, 5, 7, 5, 5, 5, 5, 6, 5, 5, 5, 5, 7, 5, 5,
};

// The length field of a header's count byte; the upper three bits are flags.
inline UCell name_length(const Byte* header) { return header[layout::name_count] & layout::name_length_mask; }
inline const Byte* name_chars(const Byte* header) { return header + layout::name_chars; }
// The link of a header or of a chain node.
inline Cell link(Cell addr) {
    static_assert(layout::name_link == 0 && layout::node_next == 0);
    return *to_ptr(addr);
}
inline Cell node_header(Cell node) { return *to_ptr(node + layout::node_header); }

}  // namespace

UCell string_hash(const Byte* s, UCell n, UCell width) {
    if (width > 32) width = 32;
    // A width of 0 keeps nothing; it is also the one width where width - r would
    // be a negative shift count.
    if (width == 0) return 0;
    UCell r = hash_rotation[width];
    UCell mask = width == 32 ? ~UCell{0} : (UCell{1} << width) - 1;
    UCell k = 0;
    for (UCell i = 0; i < n; ++i) {
        // k < 2^width, so this pair of shifts rotates k left by r within width bits.
        UCell rotated = (k << r) | (k >> (width - r));
        k = (rotated ^ host::fold_case(s[i])) & mask;
    }
    return k;
}

namespace {

// Walks a chain linked through its first cell (of headers, or of hash-chain
// nodes whose header header_of gives) to the first header named name.
template <typename HeaderOf, typename Same>
Cell search_chain(const Byte* name, UCell n, Cell at, HeaderOf header_of, Same same) {
    for (; at != 0; at = link(at)) {
        const Cell h = header_of(at);
        const Byte* p = to_ptr<Byte>(h);
        if (name_length(p) == n && same(name, name_chars(p), n)) return h;
    }
    return 0;
}

Cell itself(Cell header) { return header; }
bool same_but_case(const Byte* a, const Byte* b, UCell n) { return host::memcasecmp(a, b, static_cast<int>(n)) == 0; }
bool same_exactly(const Byte* a, const Byte* b, UCell n) { return host::morvak_memcmp(a, b, n) == 0; }

}  // namespace

Cell find_list(const Byte* name, UCell n, Cell header) { return search_chain(name, n, header, itself, same_but_case); }
Cell find_hashed(const Byte* name, UCell n, Cell node) { return search_chain(name, n, node, node_header, same_but_case); }
Cell find_hashed_cs(const Byte* name, UCell n, Cell node) { return search_chain(name, n, node, node_header, same_exactly); }

}  // namespace vm
