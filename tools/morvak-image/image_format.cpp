/*
 * Hashes a name, ignoring letter case, to a number of the given width, rotating left within that
 * width before each XOR.
 */
#include "image_format.h"

#include <cctype>

namespace mkimage {

std::uint32_t string_hash(const char* s, std::uint32_t n, int bits) {
    if (bits <= 0) return 0;
    if (bits > 32) bits = 32;
    const int r = hash_rotation[bits];
    const std::uint32_t mask = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(s[i])));
        // Shifting by 32 or more is undefined in C++, so such a half counts as 0.
        const std::uint32_t left = r >= 32 ? 0 : k << r;
        const std::uint32_t right = (bits - r) >= 32 ? 0 : k >> (bits - r);
        k = ((left | right) ^ c) & mask;
    }
    return k;
}

}  // namespace mkimage
