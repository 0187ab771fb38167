// Helpers of the string, block and dictionary-search primitives: the loops that
// are too long for a primitive body. Strings are an address and a byte count.
#pragma once

#include "vm/types.h"

namespace vm {

// Byte-by-byte copies; with overlapping areas they replicate data on purpose.
void cmove(const Byte* from, Byte* to, UCell n);     // lowest address first
void cmove_up(const Byte* from, Byte* to, UCell n);  // highest address first

// -1, 0 or 1; a proper prefix compares less than the longer string.
Cell compare(const Byte* s1, UCell u1, const Byte* s2, UCell u2);
// The first place where the m bytes of pattern occur in the n bytes of text, or
// null; an empty pattern occurs at the start.
const Byte* find_text(const Byte* text, UCell n, const Byte* pattern, UCell m);
// The length of s without its trailing spaces (only byte 32 is trimmed).
UCell trailing_length(const Byte* s, UCell n);

// The white space of the text interpreter: bytes 9 to 13 and 32, nothing else.
inline bool is_white(Byte c) { return c == ' ' || (c >= 9 && c <= 13); }

struct Span {
    Cell addr;
    Cell len;
};
// The first white-space-delimited word of the string, or (addr + n, 0).
Span scan_word(Cell addr, UCell n);

// Sum of the case-folded bytes, modulo 2^32.
Cell upper_sum(const Byte* s, UCell n);
// Rotate-and-xor key of the case-folded string, width bits wide. Widths above 32
// are taken as 32, the widest the rotation table covers.
UCell string_hash(const Byte* s, UCell n, UCell width);

// The third cell of the first triple (x1, x2, x3) in the list at table, which a
// 0 cell ends, or 0.
Cell find_rule(Cell x1, Cell x2, const Cell* table);

// Name-header searches. A header is a link cell, a count byte whose bits 0-4
// hold the name's length, and the name; a hash-chain node is a link cell and
// the address of a header. Each returns the first matching header, or 0.
Cell find_list(const Byte* name, UCell n, Cell header);
Cell find_hashed(const Byte* name, UCell n, Cell node);
Cell find_hashed_cs(const Byte* name, UCell n, Cell node);

}  // namespace vm
