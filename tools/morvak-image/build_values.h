// Small helpers of the cross-compiler: names in upper case, digits, and the
// arithmetic of build-time values, which keeps image addresses addresses.
#pragma once

#include <cctype>
#include <string>

#include "cross_compiler.h"

namespace mkimage {

inline std::string upper(std::string s) {
    // toupper() is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

inline int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 exceeds every digit, Z being 35, so the callers' comparisons with their base reject it.
    return 99;
}

// An address plus a plain number is an address in either order; a token cannot be added to at all.
inline Value add(Value a, Value b) {
    if (a.r == Reloc::offset && b.r == Reloc::none) return offset(a.v + b.v);
    if (a.r == Reloc::none && b.r == Reloc::offset) return offset(a.v + b.v);
    if (a.r == Reloc::none && b.r == Reloc::none) return plain(a.v + b.v);
    throw CompileError("cannot add two addresses or tokens");
}

// The distance between two addresses no longer depends on where the image lies, so it is plain:
// 120 - 100 gives 20. A number minus an address is refused.
inline Value subtract(Value a, Value b) {
    if (a.r == Reloc::offset && b.r == Reloc::offset) return plain(a.v - b.v);
    if (a.r == Reloc::offset && b.r == Reloc::none) return offset(a.v - b.v);
    if (a.r == Reloc::none && b.r == Reloc::none) return plain(a.v - b.v);
    throw CompileError("cannot subtract these addresses or tokens");
}


}  // namespace mkimage
