/*
 * Grows the image as a byte vector and keeps beside it one relocation kind per whole cell. Size
 * changes go through allot, which resizes both vectors together so that addr / 4 finds a cell's
 * kind. Storing an aligned cell records its kind, storing a byte clears it, and bitmap turns the
 * kinds into marks.
 */
#include "target_image.h"

#include <cstring>
#include <stdexcept>

namespace mkimage {

TargetImage::TargetImage() : bytes_(header_bytes, 0), kinds_(header_bytes / 4, Reloc::none) {}

void TargetImage::allot(std::int32_t n) {
    if (n < 0 && -n > here() - header_size) throw std::runtime_error("allot below the header");
    bytes_.resize(bytes_.size() + n, 0);
    // Trailing bytes short of a cell get no kind: 70 bytes give 17 entries.
    kinds_.resize(bytes_.size() / 4, Reloc::none);
}

void TargetImage::align(std::int32_t to) {
    while (here() % to) byte_comma(0);
}

void TargetImage::comma(Value v) {
    // Tested before allot, so a refused cell leaves the image unchanged.
    if (here() % 4) throw std::runtime_error("cell stored at an unaligned address");
    allot(4);
    store(here() - 4, v);
}

void TargetImage::byte_comma(std::uint8_t b) {
    allot(1);
    bytes_.back() = b;
}

bool TargetImage::contains(std::int32_t addr, std::int32_t n) const {
    // Comparing n with the room left avoids the sum addr + n, which could overflow.
    return addr >= 0 && n >= 0 && addr <= here() && n <= here() - addr;
}

void TargetImage::store(std::int32_t addr, Value v) {
    if (!contains(addr, 4)) throw std::runtime_error("store outside the image");
    std::memcpy(&bytes_[addr], &v.v, 4);
    // Kinds exist for aligned cells only, so a value stored elsewhere must be plain.
    if (addr % 4 == 0) {
        kinds_[addr / 4] = v.r;
    } else if (v.r != Reloc::none) {
        throw std::runtime_error("address stored at an unaligned cell");
    }
}

Value TargetImage::fetch(std::int32_t addr) const {
    if (!contains(addr, 4)) throw std::runtime_error("fetch outside the image");
    Value v;
    std::memcpy(&v.v, &bytes_[addr], 4);
    v.r = addr % 4 == 0 ? kinds_[addr / 4] : Reloc::none;
    return v;
}

void TargetImage::store_byte(std::int32_t addr, std::uint8_t b) {
    if (!contains(addr, 1)) throw std::runtime_error("store outside the image");
    bytes_[addr] = b;
    // The size test covers a byte in an unfinished last cell, which has no kind yet.
    if (kinds_.size() > static_cast<std::size_t>(addr / 4)) kinds_[addr / 4] = Reloc::none;
}

std::uint8_t TargetImage::fetch_byte(std::int32_t addr) const {
    if (!contains(addr, 1)) throw std::runtime_error("fetch outside the image");
    return bytes_[addr];
}

std::vector<std::uint8_t> TargetImage::bitmap() const {
    std::vector<std::uint8_t> map(bitmap_bytes(here()), 0);
    // Cell 10, if marked, sets bit 0x20 of byte 1.
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == Reloc::offset || kinds_[i] == Reloc::token) map[i / 8] |= 0x80 >> (i % 8);
    return map;
}

}  // namespace mkimage
