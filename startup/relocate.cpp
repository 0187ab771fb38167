// Relocation of a relocatable image against the running engine's primitive table,
// and the build fingerprint.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "startup/image_format.h"
#include "startup/loader.h"
#include "startup/options.h"
#include "vm/engine.h"

namespace startup {

namespace {

using vm::Cell;
using vm::UCell;

// Table entries from the first primitive up to the first 0: the primitives this engine has.
UCell primitive_count(const Cell* symbols) {
    UCell count = vm::first_primitive;
    while (symbols[count] != 0) ++count;
    return count;
}

void warn_missing_primitive(UCell k, const Cell* where) {
    std::fprintf(stderr,
                 "Primitive %d used in this image at $%lx is not implemented by this\n"
                 " engine (%s); executing this code will crash.\n",
                 static_cast<int>(k), static_cast<unsigned long>(vm::to_cell(where)), version);
}

// Cell i of an image of ncells cells holds a relocation value; replace it.
void relocate_cell(Cell* image, UCell i, UCell ncells, Cell* symbols, UCell count) {
    const UCell base = static_cast<UCell>(vm::to_cell(image));
    const Cell v = image[i];
    const image_format::Relocation r = image_format::decode_relocation(v);
    switch (r.kind) {
        case image_format::RelocationKind::offset:
            image[i] = static_cast<Cell>(base + static_cast<UCell>(v));
            break;
        case image_format::RelocationKind::null:
            image[i] = 0;
            break;
        case image_format::RelocationKind::routine:
            image[i] = vm::code_field_value(symbols, static_cast<int>(r.entry));
            break;
        case image_format::RelocationKind::does_field:
            image[i] = vm::code_field_value(symbols, static_cast<int>(r.entry));
            // The does-code offset follows; a -8 in the last cell has none to fix.
            if (i + 1 < ncells) image[i + 1] = static_cast<Cell>(static_cast<UCell>(image[i + 1]) + base);
            break;
        case image_format::RelocationKind::does_mark:
#if MORVAK_DITC
            image[i] = vm::does_mark(symbols);
#endif
            break;
        case image_format::RelocationKind::primitive:
            if (r.entry < count) image[i] = vm::primitive_xt(symbols, static_cast<int>(r.entry));
            else warn_missing_primitive(r.entry, &image[i]);
            break;
    }
}

#if !MORVAK_DITC
UCell rotate_left(UCell x, int n) { return (x << n) | (x >> (32 - n)); }
#endif

// The bitmap bytes from n on (up to four) as one word whose most significant bit
// stands for cell 8n: the bitmap's own order, so that a leading-zero count finds
// the next marked cell.
std::uint32_t bitmap_word(std::span<const vm::Byte> bitmap, std::size_t n) {
    std::uint32_t word = 0;
    if (n + 4 <= bitmap.size()) {
        std::memcpy(&word, &bitmap[n], 4);
        return __builtin_bswap32(word);  // the first byte holds the first cells
    }
    for (std::size_t k = 0; k < 4; ++k)
        word = (word << 8) | (n + k < bitmap.size() ? bitmap[n + k] : 0);
    return word;
}

// The bits of a bitmap word that stand for cells 32w to 32w + 31 inside an image
// of ncells cells (all but the last word have all 32).
std::uint32_t cells_in_image(std::size_t w, UCell ncells) {
    const std::size_t left = ncells - 32 * w;
    return left >= 32 ? ~std::uint32_t{0} : ~(~std::uint32_t{0} >> left);
}

}  // namespace

void relocate(Cell* image, std::span<const vm::Byte> bitmap, UCell size, Cell* symbols) {
    const UCell count = primitive_count(symbols);
    const UCell ncells = size / sizeof(Cell);
    // Whole empty words of the bitmap are skipped, and only the marked bits of the
    // others visited, first to last.
    const std::size_t words = std::min<std::size_t>((bitmap.size() + 3) / 4, (ncells + 31) / 32);
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t bits = bitmap_word(bitmap, 4 * w) & cells_in_image(w, ncells);
        for (UCell i = static_cast<UCell>(32 * w); bits != 0; ++i, bits <<= 1) {
            const int skip = std::countl_zero(bits);
            i += skip;
            bits <<= skip;
            relocate_cell(image, i, ncells, symbols, count);
        }
    }
    image[image_format::load_address] = vm::to_cell(image);
}

Cell checksum(Cell* symbols) {
#if MORVAK_DITC
    // The table is allocated at run time; where it lies identifies the build.
    return vm::to_cell(symbols);
#else
    // The code addresses of the routines and the table's own address fix where the
    // engine's code lies.
    UCell f = 0;
    for (int k = 0; k < vm::first_primitive; ++k) f = rotate_left(f, 7) ^ static_cast<UCell>(symbols[k]);
    f = rotate_left(f, 7) ^ static_cast<UCell>(vm::to_cell(symbols));
    return static_cast<Cell>(f);
#endif
}

}  // namespace startup
