/*
 * Orders byte strings by their first differing unsigned byte, with or without case.
 */
#include "host/memcmp.h"

#include <cstring>

namespace host {

int memcasecmp(const void* s1, const void* s2, int n) {
    auto* a = static_cast<const unsigned char*>(s1);
    auto* b = static_cast<const unsigned char*>(s2);
    for (int i = 0; i < n; ++i) {
        int d = fold_case(a[i]) - fold_case(b[i]);
        if (d != 0) return d;
    }
    return 0;
}

int morvak_memcmp(const void* s1, const void* s2, std::size_t n) {
    // Null pointers are invalid for memcmp even when n is 0.
    int r = n == 0 ? 0 : std::memcmp(s1, s2, n);
    // memcmp promises only the sign: 37 gives 1 - 0 = 1.
    return (r > 0) - (r < 0);
}

}  // namespace host
