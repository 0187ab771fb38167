// The image file: optional preamble (a multiple of 8 bytes), the 8-byte magic
// chunk "Morvak2" plus format byte, the image (64-byte header, then the
// dictionary) and, in a relocatable image, the relocation bitmap (one bit per
// cell, most significant bit first).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/types.h"

namespace startup::image_format {

inline constexpr char magic[] = "Morvak2";           // 7 characters, no terminator in the file
inline constexpr std::size_t magic_length = 7;
inline constexpr std::size_t chunk_bytes = 8;        // the magic is looked for in 8-byte steps
// Little-endian, 4-byte cells, 1-byte characters and address units.
inline constexpr vm::Byte format_byte = 0x05;

inline constexpr std::size_t header_cells = 16;
inline constexpr std::size_t header_bytes = header_cells * sizeof(vm::Cell);

// Header cells.
enum HeaderCell : int {
    load_address = 0,   // 0 in a relocatable file
    checksum = 1,       // build fingerprint, 0 = take the running engine's
    image_size = 2,     // bytes, header included
    dict_size = 3,
    data_stack_size = 4,
    fp_stack_size = 5,
    return_stack_size = 6,
    locals_stack_size = 7,
    boot_entry = 8,
    throw_entry = 9,
    data_stack_base = 12,
    fp_stack_base = 13,
    return_stack_base = 14,
    locals_stack_base = 15,
};

// Relocation values of marked cells (v >= 0 is an image offset).
inline constexpr vm::Cell reloc_null = -1;            // becomes 0
inline constexpr vm::Cell reloc_routine0 = -2;        // -2 - k: code field of routine k, xt of primitive k
inline constexpr vm::Cell reloc_does_field = -8;      // does code field; next cell is an image offset
inline constexpr vm::Cell reloc_does_mark = -9;

// What a marked cell's value v stands for. entry is the table entry k = -v - 2
// of a code-field routine (0 to 5) or a primitive (as -2 - v, which cannot
// overflow, even for the most negative cell); the engine decides whether it
// has that primitive.
enum class RelocationKind { offset, null, routine, does_field, does_mark, primitive };
struct Relocation {
    RelocationKind kind;
    vm::UCell entry = 0;
};

inline constexpr Relocation decode_relocation(vm::Cell v) {
    using enum RelocationKind;
    // Offsets and primitives first: they are nearly all of an image's relocations.
    if (v >= 0) return {offset};
    if (v < reloc_does_mark) return {primitive, static_cast<vm::UCell>(reloc_routine0 - v)};
    if (v == reloc_null) return {null};
    if (v > reloc_does_field) return {routine, static_cast<vm::UCell>(reloc_routine0 - v)};
    if (v == reloc_does_field) return {does_field, static_cast<vm::UCell>(reloc_routine0 - v)};
    return {does_mark};
}

// Bytes of bitmap for an image of this many bytes.
inline constexpr std::size_t bitmap_bytes(std::size_t image_bytes) { return (image_bytes - 1) / 32 + 1; }

// Extra room in front of the image when the image is to be loaded elsewhere.
inline constexpr std::size_t offset_padding = 224;

}  // namespace startup::image_format
