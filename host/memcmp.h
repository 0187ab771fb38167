// Byte-string comparisons used by the string and dictionary-search primitives.
#pragma once

#include <cstddef>

namespace host {

// 0 when the first n bytes match ignoring case (a-z folded to A-Z only), else the
// difference of the first differing folded pair. n <= 0 gives 0.
int memcasecmp(const void* s1, const void* s2, int n);
// -1, 0 or 1 by the first differing byte of the first n bytes, compared unsigned.
int morvak_memcmp(const void* s1, const void* s2, std::size_t n);
// The case folding both use: a-z to A-Z, every other byte unchanged.
inline unsigned char fold_case(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace host
