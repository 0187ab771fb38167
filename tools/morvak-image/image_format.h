// The layout of an image file as the engine's loader reads it: magic chunk,
// sixteen header cells, the dictionary, and the relocation bitmap.
#pragma once

#include <cstdint>

namespace mkimage {

inline constexpr char magic[7] = {'M', 'o', 'r', 'v', 'a', 'k', '2'};
inline constexpr std::uint8_t format_byte = 5;  // little endian, 4-byte cells, 1-byte chars and aus
inline constexpr std::int32_t header_bytes = 64;

// Header cells, by index.
enum HeaderCell : int {
    load_address = 0,
    checksum = 1,
    image_size = 2,
    dictionary_size = 3,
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
inline constexpr std::int32_t reloc_null = -1;
inline constexpr std::int32_t reloc_does_pair = -8;
inline constexpr std::int32_t reloc_does_mark = -9;
inline constexpr std::int32_t token_of(int table_entry) { return -2 - table_entry; }
inline constexpr int entry_of(std::int32_t token) { return -token - 2; }

// Code-field routines by table entry.
enum Routine : int { docol = 0, docon = 1, dovar = 2, douser = 3, dodefer = 4, dofield = 5, dodoes = 6 };

// Bits of a name header's count byte above the 5-bit length.
inline constexpr std::uint8_t flag_immediate = 0x20;
inline constexpr std::uint8_t flag_alias = 0x40;  // the cell after the name holds the xt
inline constexpr std::uint8_t flag_compile_only = 0x80;
inline constexpr std::uint8_t length_mask = 0x1f;

inline constexpr std::int32_t bitmap_bytes(std::int32_t size) { return (size - 1) / 32 + 1; }

// Rotation of STRING-HASH for key widths 0 to 32.
inline constexpr int hash_rotation[33] = {5, 0, 1, 2, 3, 4, 5, 5, 5, 5, 3, 5, 5, 5, 5, 7, 5,
                                          5, 5, 5, 7, 5, 5, 5, 5, 6, 5, 5, 5, 5, 7, 5, 5};

// The key the kernel's hashed search computes for a name (STRING-HASH).
std::uint32_t string_hash(const char* s, std::uint32_t n, int bits);

}  // namespace mkimage
