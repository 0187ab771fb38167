#include "vm/string_ops.h"

#include "host/memcmp.h"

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
inline UCell name_length(const Byte* header) { return header[4] & 31; }
inline const Byte* name_chars(const Byte* header) { return header + 5; }
inline Cell link(Cell addr) { return *to_ptr(addr); }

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

Cell find_list(const Byte* name, UCell n, Cell header) {
    for (Cell h = header; h != 0; h = link(h)) {
        const Byte* p = to_ptr<Byte>(h);
        if (name_length(p) == n && host::memcasecmp(name, name_chars(p), static_cast<int>(n)) == 0) return h;
    }
    return 0;
}

Cell find_hashed(const Byte* name, UCell n, Cell node) {
    for (; node != 0; node = link(node)) {
        Cell h = to_ptr(node)[1];
        const Byte* p = to_ptr<Byte>(h);
        if (name_length(p) == n && host::memcasecmp(name, name_chars(p), static_cast<int>(n)) == 0) return h;
    }
    return 0;
}

Cell find_hashed_cs(const Byte* name, UCell n, Cell node) {
    for (; node != 0; node = link(node)) {
        Cell h = to_ptr(node)[1];
        const Byte* p = to_ptr<Byte>(h);
        if (name_length(p) == n && host::morvak_memcmp(name, name_chars(p), n) == 0) return h;
    }
    return 0;
}

}  // namespace vm
