#include "image_info.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "image_format.h"
#include "vm/primitive_names.h"

namespace mkimage {

namespace {

std::int32_t cell_at(const std::vector<unsigned char>& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

const char* header_names[16] = {"load address", "checksum", "image size", "dictionary size",
                                "data stack size", "fp stack size", "return stack size",
                                "locals stack size", "boot entry", "throw entry", "reserved",
                                "reserved", "data stack base", "fp stack base",
                                "return stack base", "locals stack base"};

}  // namespace

int print_info(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvak-image: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t magic_at = 0;
    while (magic_at + 8 <= file.size() && std::memcmp(&file[magic_at], magic, magic_length) != 0) magic_at += 8;
    if (magic_at + 8 > file.size()) {
        std::fprintf(stderr, "morvak-image: %s is no image (no magic at a multiple of 8)\n", path.c_str());
        return 1;
    }
    std::vector<std::string> suspicious;
    const std::size_t image_at = magic_at + 8;
    std::printf("file: %s\npreamble: %zu bytes\nformat byte: 0x%02x\n", path.c_str(), magic_at, file[magic_at + 7]);
    if (file[magic_at + 7] != format_byte) suspicious.push_back("format byte is not 0x05");
    if (file.size() < image_at + header_bytes) {
        std::printf("suspicious: the header is truncated\n");
        return 0;
    }
    const std::int32_t size = cell_at(file, image_at + 8);
    for (int i = 0; i < 16; ++i)
        std::printf("cell %2d %-18s %d\n", i, header_names[i], cell_at(file, image_at + 4 * i));
    const bool relocatable = cell_at(file, image_at) == 0;
    std::printf("relocatable: %s\n", relocatable ? "yes" : "no");
    if (size < header_size || size % 4) {
        suspicious.push_back("image size below 64 or not a multiple of 4");
        for (auto& s : suspicious) std::printf("suspicious: %s\n", s.c_str());
        return 0;
    }
    if (file.size() < image_at + size) {
        std::printf("suspicious: the image is truncated\n");
        return 0;
    }
    if (cell_at(file, image_at + 12) < size) suspicious.push_back("dictionary size below the image size");
    for (int c = 4; c <= 7; ++c)
        if (cell_at(file, image_at + 4 * c) <= 0) suspicious.push_back(std::string(header_names[c]) + " is not positive");
    if (!relocatable) {
        for (auto& s : suspicious) std::printf("suspicious: %s\n", s.c_str());
        return 0;
    }
    const std::size_t map_at = image_at + size;
    if (file.size() < map_at + bitmap_bytes(size)) {
        std::printf("suspicious: the relocation bitmap is truncated\n");
        return 0;
    }
    auto marked = [&](std::int32_t i) { return (file[map_at + i / 8] & (0x80 >> (i % 8))) != 0; };
    std::map<std::string, int> kinds;
    std::map<int, int> prims;
    const std::int32_t cells = size / 4;
    for (std::int32_t i = 0; i < cells; ++i) {
        if (!marked(i)) continue;
        const std::int32_t v = cell_at(file, image_at + 4 * i);
        if (i == 0 || i == 1) suspicious.push_back("header cell " + std::to_string(i) + " is marked");
        if (i >= 2 && i <= 7) suspicious.push_back("size cell " + std::to_string(i) + " is marked");
        if (v >= 0) {
            ++kinds["offset"];
            if (v > size) suspicious.push_back("cell " + std::to_string(i) + " points past the image: " + std::to_string(v));
        } else if (v == reloc_null) {
            ++kinds["null (-1)"];
        } else if (v >= -7) {
            ++kinds["code field " + std::string(vm::primitive_info(entry_of(v))->name)];
        } else if (v == reloc_does_field) {
            ++kinds["does pair (-8)"];
            if (i + 1 >= cells) suspicious.push_back("-8 in the last cell");
            else if (marked(i + 1)) suspicious.push_back("cell after the -8 at cell " + std::to_string(i) + " is marked");
            else if (cell_at(file, image_at + 4 * (i + 1)) >= size) suspicious.push_back("does-code past the image");
        } else if (v == reloc_does_mark) {
            ++kinds["does mark (-9)"];
        } else {
            ++kinds["primitive"];
            const int k = entry_of(v);
            if (!vm::primitive_info(k)) suspicious.push_back("unknown primitive " + std::to_string(k) + " at cell " + std::to_string(i));
            else ++prims[k];
        }
    }
    if (!marked(8)) suspicious.push_back("boot entry is not marked");
    if (!marked(9)) suspicious.push_back("throw entry is not marked");
    std::printf("relocations by kind:\n");
    for (auto& [kind, n] : kinds) std::printf("  %-24s %d\n", kind.c_str(), n);
    std::printf("primitives used: %zu\n", prims.size());
    for (auto& [k, n] : prims) std::printf("  %3d %-18s %d\n", k, vm::primitive_info(k)->name, n);
    for (auto& s : suspicious) std::printf("suspicious: %s\n", s.c_str());
    if (suspicious.empty()) std::printf("nothing suspicious\n");
    return 0;
}

}  // namespace mkimage
