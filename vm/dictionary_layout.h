// The dictionary structures that the search primitives walk and that the image
// builder, the kernel (through the builder's layout constants) and the tests
// lay down: name headers, word lists and their hash-chain nodes. Offsets are
// in bytes from the start of the structure.
#pragma once

#include "vm/types.h"

namespace vm::layout {

// Name header: link to the previous header of the word list (or 0), the count
// byte, the name, padding to a cell, then the two-cell code field and the body;
// an alias header has one cell holding the xt instead of the code field.
inline constexpr Cell name_link = 0;
inline constexpr Cell name_count = 4;   // the count byte
inline constexpr Cell name_chars = 5;
// The count byte: the length in the low five bits, flags above.
inline constexpr Byte name_length_mask = 0x1f;
inline constexpr Byte name_immediate = 0x20;
inline constexpr Byte name_alias = 0x40;
inline constexpr Byte name_compile_only = 0x80;
inline constexpr Cell name_max_length = name_length_mask;

// Word list (its wid is its address): the newest header, the width of its hash
// key in bits, the link to the word list made before it, its name header (or
// 0), then 2^bits chain heads.
inline constexpr Cell wordlist_latest = 0;
inline constexpr Cell wordlist_bits = 4;
inline constexpr Cell wordlist_link = 8;
inline constexpr Cell wordlist_name = 12;
inline constexpr Cell wordlist_chains = 16;

// Hash-chain node: the next node of the chain (or 0), then the header.
inline constexpr Cell node_next = 0;
inline constexpr Cell node_header = 4;
inline constexpr Cell node_bytes = 8;

}  // namespace vm::layout
