// The image under construction: its bytes, and for every cell how the loader
// must relocate it. Addresses inside the image are image offsets (the header
// is at offset 0); references to the engine are relocation tokens.
#pragma once

#include <cstdint>
#include <vector>

#include "image_format.h"

namespace mkimage {

// What a value means to the loader, and so how a cell holding it is marked.
enum class Reloc : std::uint8_t {
    none,       // plain data, unmarked
    offset,     // an address inside the image, marked; becomes image address + v
    token,      // a negative relocation value (routine, primitive xt, -1, -9), marked
    does_code,  // the image offset after a -8 token: relocated, but not marked
};

struct Value {
    std::int32_t v = 0;
    Reloc r = Reloc::none;
};

inline Value plain(std::int32_t v) { return {v, Reloc::none}; }
inline Value offset(std::int32_t v) { return {v, Reloc::offset}; }
inline Value token(std::int32_t v) { return {v, Reloc::token}; }

class TargetImage {
public:
    TargetImage();  // starts with the 64-byte header, all zero

    std::int32_t here() const { return static_cast<std::int32_t>(bytes_.size()); }
    void allot(std::int32_t n);        // zero-filled; negative n gives space back
    void align(std::int32_t to = 4);   // pads with zero bytes
    void comma(Value v);               // at here, which must be aligned
    void byte_comma(std::uint8_t b);

    void store(std::int32_t addr, Value v);
    Value fetch(std::int32_t addr) const;
    void store_byte(std::int32_t addr, std::uint8_t b);
    std::uint8_t fetch_byte(std::int32_t addr) const;
    bool contains(std::int32_t addr, std::int32_t n) const;

    void set_header(int cell, Value v) { store(cell * 4, v); }
    Value header(int cell) const { return fetch(cell * 4); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    Reloc cell_kind(std::int32_t cell_index) const { return kinds_[cell_index]; }
    // The relocation bitmap: one bit per cell, most significant bit first.
    std::vector<std::uint8_t> bitmap() const;

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<Reloc> kinds_;  // one per whole cell
};

}  // namespace mkimage
