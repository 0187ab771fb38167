// The layout of an image file as the engine's loader reads it: magic chunk,
// sixteen header cells, the dictionary, and the relocation bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "startup/image_format.h"

namespace mkimage {

// The format itself is the loader's: the same constants, so that the two
// cannot disagree.
namespace format = startup::image_format;
inline constexpr const char* magic = format::magic;
inline constexpr std::size_t magic_length = format::magic_length;
inline constexpr std::uint8_t format_byte = format::format_byte;
inline constexpr std::int32_t header_bytes = static_cast<std::int32_t>(format::header_bytes);

// Header cells, by index.
enum HeaderCell : int {
    load_address = format::load_address,
    checksum = format::checksum,
    image_size = format::image_size,
    dictionary_size = format::dict_size,
    data_stack_size = format::data_stack_size,
    fp_stack_size = format::fp_stack_size,
    return_stack_size = format::return_stack_size,
    locals_stack_size = format::locals_stack_size,
    boot_entry = format::boot_entry,
    throw_entry = format::throw_entry,
    data_stack_base = format::data_stack_base,
    fp_stack_base = format::fp_stack_base,
    return_stack_base = format::return_stack_base,
    locals_stack_base = format::locals_stack_base,
};

// Relocation values of marked cells (v >= 0 is an image offset).
inline constexpr std::int32_t reloc_null = format::reloc_null;
inline constexpr std::int32_t reloc_does_pair = format::reloc_does_field;
inline constexpr std::int32_t reloc_does_mark = format::reloc_does_mark;
inline constexpr std::int32_t token_of(int table_entry) { return format::reloc_routine0 - table_entry; }
inline constexpr int entry_of(std::int32_t token) { return format::reloc_routine0 - token; }

// Code-field routines by table entry.
enum Routine : int { docol = 0, docon = 1, dovar = 2, douser = 3, dodefer = 4, dofield = 5, dodoes = 6 };

// Bits of a name header's count byte above the 5-bit length.
inline constexpr std::uint8_t flag_immediate = 0x20;
inline constexpr std::uint8_t flag_alias = 0x40;  // the cell after the name holds the xt
inline constexpr std::uint8_t flag_compile_only = 0x80;
inline constexpr std::uint8_t length_mask = 0x1f;

inline constexpr std::int32_t bitmap_bytes(std::int32_t size) {
    return static_cast<std::int32_t>(format::bitmap_bytes(static_cast<std::size_t>(size)));
}

}  // namespace mkimage
