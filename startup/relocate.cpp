// Relocation of a relocatable image against the running engine's primitive table,
// and the build fingerprint.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <immintrin.h>
#include <sys/platform/x86.h>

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
// &symbols[-2] - 4v): both are linear in v, so the cells of a bitmap byte are
// relocated with vector instructions and no branch on their kinds, four at a
// time with SSE2 or all eight with AVX2. Relocation is most of what the engine
// does before the image runs.
struct Bounds {
    UCell base;              // the image's address
    UCell primitives;        // &symbols[-2]
    UCell below_primitives;  // -2 - (the number of table entries): primitives lie above it
};

Bounds bounds(Cell* image, Cell* symbols, UCell count) {
    return {static_cast<UCell>(vm::to_cell(image)),
            static_cast<UCell>(vm::to_cell(symbols)) - sizeof(Cell) * static_cast<UCell>(-image_format::reloc_routine0),
            static_cast<UCell>(image_format::reloc_routine0) - count};
}

// The SSE2 form of Bounds, with the two limits it also compares with.
struct FourCells {
    __m128i base;
    __m128i primitives;
    __m128i minus_one;         // offsets are above it
    __m128i does_mark;         // primitives are below it ...
    __m128i below_primitives;  // ... and above this
};

FourCells four_cells(const Bounds& b) {
    auto all = [](UCell x) { return _mm_set1_epi32(static_cast<int>(x)); };
    return {all(b.base), all(b.primitives), all(static_cast<UCell>(-1)),
            all(static_cast<UCell>(image_format::reloc_does_mark)), all(b.below_primitives)};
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
// when cell j is marked but neither: the caller does those.
// The cells as they were go to was[0..3].
[[gnu::always_inline]] inline unsigned relocate_four(Cell* cells, unsigned nibble, const FourCells& f, Cell* was) {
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
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(fast, marked))));
}

// relocate_four's eight-lane form, for the eight cells of one bitmap byte at once,
// which also relocates the code fields of routines (-2 - k becomes routine k's
// code-field value, picked from a vector of the six). Only -1, the does pair and
// mark and missing primitives are left, so the branch to the others is rare.
struct EightCells {
    __m256i base, primitives, minus_one, does_mark, below_primitives;
    __m256i bits;      // lane j holds bitmap bit 0x80 >> j
    __m256i routines;  // lane k holds the code-field value of routine k (0 to 5; 6 and 7 are never picked)
    __m256i routine0;  // -2: v = -2 - k stands for routine k ...
    __m256i does_field;  // ... for v above -8
};

[[gnu::target("avx2"), gnu::always_inline]] inline unsigned relocate_eight_avx2(Cell* cells, unsigned byte,
                                                                              const EightCells& f, Cell* was) {
    const __m256i marked = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(byte)), f.bits), f.bits);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(was), v);
    const __m256i is_offset = _mm256_cmpgt_epi32(v, f.minus_one);
    const __m256i is_primitive = _mm256_and_si256(_mm256_cmpgt_epi32(f.does_mark, v), _mm256_cmpgt_epi32(v, f.below_primitives));
    const __m256i is_routine = _mm256_and_si256(_mm256_cmpgt_epi32(f.minus_one, v), _mm256_cmpgt_epi32(v, f.does_field));
    const __m256i offset = _mm256_add_epi32(v, f.base);
    const __m256i primitive = _mm256_sub_epi32(f.primitives, _mm256_slli_epi32(v, 2));
    const __m256i routine = _mm256_permutevar8x32_epi32(f.routines, _mm256_sub_epi32(f.routine0, v));
    const __m256i value = _mm256_blendv_epi8(_mm256_blendv_epi8(primitive, offset, is_offset), routine, is_routine);
    const __m256i fast = _mm256_and_si256(marked, _mm256_or_si256(_mm256_or_si256(is_offset, is_primitive), is_routine));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), _mm256_blendv_epi8(v, value, fast));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(fast, marked))));
}

// The marked cells of byte n that the vector step left (bits of others, bit j for
// cell 8n + j), one by one and in increasing order: a -8 adjusts the cell after it
// before that cell's own bit comes up. Where that bit is set too (no producer sets
// it), the cell is put back as it was read (was) and relocated after the -8.
[[gnu::always_inline]] inline void relocate_others(Cell* image, UCell n, unsigned byte, unsigned others, const Cell* was,
                                                   UCell ncells, Cell* symbols, UCell count) {
    while (others != 0) {
        unsigned j = static_cast<unsigned>(std::countr_zero(others));
        others &= others - 1;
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

// Bitmap bytes 0 to whole - 1, whose eight cells all lie inside the image; a byte
// of 0, common in strings and data, costs one test. eight(cells, byte, was)
// relocates the fast cells of a byte and returns the others.
template <typename Eight>
[[gnu::always_inline]] inline void relocate_whole_bytes(Cell* image, const vm::Byte* bitmap, UCell whole, UCell ncells,
                                                        Cell* symbols, UCell count, Eight eight) {
    for (UCell n = 0; n < whole; ++n) {
        const unsigned byte = bitmap[n];
        if (byte == 0) continue;
        Cell was[8];
        const unsigned others = eight(image + 8 * n, byte, was);
        if (others != 0) relocate_others(image, n, byte, others, was, ncells, symbols, count);
    }
}

struct FourAndFour {
    FourCells f;
    [[gnu::always_inline]] unsigned operator()(Cell* cells, unsigned byte, Cell* was) const {
        return relocate_four(cells, byte >> 4, f, was) | relocate_four(cells + 4, byte & 15, f, was + 4) << 4;
    }
};

struct AllEight {
    EightCells f;
    [[gnu::target("avx2")]] unsigned operator()(Cell* cells, unsigned byte, Cell* was) const {
        return relocate_eight_avx2(cells, byte, f, was);
    }
};

void relocate_whole_bytes_sse2(Cell* image, const vm::Byte* bitmap, UCell whole, UCell ncells, Cell* symbols,
                               UCell count, const Bounds& b) {
    relocate_whole_bytes(image, bitmap, whole, ncells, symbols, count, FourAndFour{four_cells(b)});
}

[[gnu::target("avx2")]] void relocate_whole_bytes_avx2(Cell* image, const vm::Byte* bitmap, UCell whole, UCell ncells,
                                                       Cell* symbols, UCell count, const Bounds& b) {
    auto routine = [symbols](int k) { return vm::code_field_value(symbols, k); };
    const AllEight eight{{_mm256_set1_epi32(static_cast<int>(b.base)), _mm256_set1_epi32(static_cast<int>(b.primitives)),
                          _mm256_set1_epi32(-1), _mm256_set1_epi32(image_format::reloc_does_mark),
                          _mm256_set1_epi32(static_cast<int>(b.below_primitives)),
                          _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1),
                          _mm256_setr_epi32(routine(0), routine(1), routine(2), routine(3), routine(4), routine(5), 0, 0),
                          _mm256_set1_epi32(image_format::reloc_routine0),
                          _mm256_set1_epi32(image_format::reloc_does_field)}};
    relocate_whole_bytes(image, bitmap, whole, ncells, symbols, count, eight);
}

}  // namespace

bool avx2_usable() { return CPU_FEATURE_ACTIVE(AVX2); }

void relocate(Cell* image, std::span<const vm::Byte> bitmap, UCell size, Cell* symbols, bool avx2) {
    const UCell count = primitive_count(symbols);
    const UCell ncells = size / sizeof(Cell);
    const Bounds b = bounds(image, symbols, count);
    // Bitmap bytes whose eight cells all lie inside the image, eight cells at a time ...
    const UCell whole = static_cast<UCell>(std::min<std::size_t>(bitmap.size(), ncells / 8));
    if (avx2) relocate_whole_bytes_avx2(image, bitmap.data(), whole, ncells, symbols, count, b);
    else relocate_whole_bytes_sse2(image, bitmap.data(), whole, ncells, symbols, count, b);
    // ... then the cells of the last, partial byte one by one.
    for (UCell i = 8 * whole; i < ncells && i / 8 < bitmap.size(); ++i)
        if (bitmap[i / 8] & (0x80 >> (i % 8))) relocate_cell(image, i, ncells, symbols, count);
    image[image_format::load_address] = vm::to_cell(image);
}

void relocate(Cell* image, std::span<const vm::Byte> bitmap, UCell size, Cell* symbols) {
    relocate(image, bitmap, size, symbols, avx2_usable());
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
