// Relocation of a relocatable image against the running engine's primitive table,
// and the build fingerprint.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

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

// Nearly every marked cell is an image offset (v >= 0, becomes base + v) or a
// primitive this engine has (v = -2 - k, becomes &symbols[k], which is
// &symbols[-2] - 4v): both are linear in v, so four cells at a time are
// relocated with SSE2 and no branch on their kinds. Relocation is most of what
// the engine does before the image runs.
struct FourCells {
    __m128i base;              // the image's address
    __m128i primitives;        // &symbols[-2]
    __m128i minus_one;         // offsets are above it
    __m128i does_mark;         // primitives are below it ...
    __m128i below_primitives;  // ... and above this, -2 - (the number of table entries)
};

FourCells four_cells(Cell* image, Cell* symbols, UCell count) {
    auto all = [](UCell x) { return _mm_set1_epi32(static_cast<int>(x)); };
    return {all(static_cast<UCell>(vm::to_cell(image))),
            all(static_cast<UCell>(vm::to_cell(symbols)) - sizeof(Cell) * static_cast<UCell>(-image_format::reloc_routine0)),
            all(static_cast<UCell>(-1)), all(static_cast<UCell>(image_format::reloc_does_mark)),
            all(static_cast<UCell>(image_format::reloc_routine0) - count)};
}

// Lane j of entry n is all ones when bit 3 - j of n is set: the bitmap's most
// significant bit stands for the first cell.
struct LaneMasks {
    alignas(16) UCell lanes[16][4];
    constexpr LaneMasks() : lanes{} {
        for (int n = 0; n < 16; ++n)
            for (int j = 0; j < 4; ++j) lanes[n][j] = (n >> (3 - j)) & 1 ? ~UCell{0} : 0;
    }
};
constexpr LaneMasks lane_masks;

// Relocates the offsets and primitives among cells[0..3], marked by the four
// bits of nibble; every other cell is left as it is. Bit j of the result is set
// when cell j is marked but neither: relocate_cell does those.
// The cells as they were go to was[0..3].
[[gnu::always_inline]] inline int relocate_four(Cell* cells, unsigned nibble, const FourCells& f, Cell* was) {
    const __m128i marked = _mm_load_si128(reinterpret_cast<const __m128i*>(lane_masks.lanes[nibble]));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(was), v);
    const __m128i is_offset = _mm_cmpgt_epi32(v, f.minus_one);
    const __m128i is_primitive = _mm_and_si128(_mm_cmplt_epi32(v, f.does_mark), _mm_cmpgt_epi32(v, f.below_primitives));
    const __m128i offset = _mm_add_epi32(v, f.base);
    const __m128i primitive = _mm_sub_epi32(f.primitives, _mm_slli_epi32(v, 2));
    const __m128i value = _mm_or_si128(_mm_and_si128(is_offset, offset), _mm_and_si128(is_primitive, primitive));
    const __m128i fast = _mm_and_si128(marked, _mm_or_si128(is_offset, is_primitive));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), _mm_or_si128(_mm_and_si128(fast, value), _mm_andnot_si128(fast, v)));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(fast, marked)));
}

}  // namespace

void relocate(Cell* image, std::span<const vm::Byte> bitmap, UCell size, Cell* symbols) {
    const UCell count = primitive_count(symbols);
    const UCell ncells = size / sizeof(Cell);
    const FourCells f = four_cells(image, symbols, count);
    // Bitmap bytes whose eight cells all lie inside the image, eight cells at a
    // time (a byte of 0, common in strings and data, costs one test) ...
    const UCell whole = static_cast<UCell>(std::min<std::size_t>(bitmap.size(), ncells / 8));
    for (UCell n = 0; n < whole; ++n) {
        const unsigned byte = bitmap[n];
        if (byte == 0) continue;
        Cell was[8];
        unsigned others = static_cast<unsigned>(relocate_four(image + 8 * n, byte >> 4, f, was) |
                                                relocate_four(image + 8 * n + 4, byte & 15, f, was + 4) << 4);
        while (others != 0) {
            unsigned j = static_cast<unsigned>(std::countr_zero(others));
            others &= others - 1;
            // Cells go in increasing order: a -8 adjusts the cell after it before that
            // cell's own bit comes up. Where that bit is set too (no producer sets it),
            // the cell is put back as it was read and relocated after the -8.
            for (;;) {
                const bool pair = image[8 * n + j] == image_format::reloc_does_field && j < 7 && (byte & (0x80u >> (j + 1)));
                if (pair) image[8 * n + j + 1] = was[j + 1];
                relocate_cell(image, 8 * n + j, ncells, symbols, count);
                if (!pair) break;
                ++j;
                others &= ~(1u << j);
            }
        }
    }
    // ... then the cells of the last, partial byte one by one.
    for (UCell i = 8 * whole; i < ncells && i / 8 < bitmap.size(); ++i)
        if (bitmap[i / 8] & (0x80 >> (i % 8))) relocate_cell(image, i, ncells, symbols, count);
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
