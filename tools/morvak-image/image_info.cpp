/*
 * Describes an image file on standard output and lists what looks suspicious in it. print_info
 * reads the whole file, parse finds the magic and from it the start of the image, check collects
 * the findings and report prints them. The checks go from the header to the image size, the image
 * bytes, the bitmap and last the marked cells, so that a part is read after it is known to be
 * there. A file cut short therefore still gets a partial report.
 */
#include "image_info.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "image_format.h"
#include "vm/primitive_names.h"

namespace mkimage {

namespace {

// Indexed by header cell number in check and report, so the order must follow the cell numbers of
// the format.
const char* header_names[header_cells] = {"load address", "checksum", "image size", "dictionary size",
                                          "data stack size", "fp stack size", "return stack size",
                                          "locals stack size", "boot entry", "throw entry", "reserved",
                                          "reserved", "data stack base", "fp stack base",
                                          "return stack base", "locals stack base"};

// An image file as far as it goes: where its pieces start, and which of
// them are there in full.
struct ImageFile {
    std::vector<unsigned char> bytes;
    std::size_t magic_at = 0;
    std::size_t image_at = 0;

    std::size_t size() const { return bytes.size(); }
    // Copies the bytes because a cell need not be aligned in the buffer; the value is taken in the
    // host's byte order. There is no bounds check: the caller makes sure that four bytes are
    // there.
    std::int32_t cell_at(std::size_t at) const {
        std::int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    bool has_header() const { return size() >= image_at + header_bytes; }
    std::int32_t header(int cell) const { return cell_at(image_at + 4 * cell); }
    std::int32_t image_bytes() const { return header(image_size); }
    // The relocation bitmap follows the image directly. This holds only for a size that check has
    // accepted, since a negative one would wrap to a huge offset.
    std::size_t map_at() const { return image_at + static_cast<std::size_t>(image_bytes()); }
};

// What `info` found: the description and the suspicious points.
struct Findings {
    std::size_t preamble = 0;
    unsigned format = 0;
    // Empty when the file ends inside the header.
    std::optional<std::vector<std::int32_t>> header;
    bool relocatable = false;
    bool scanned = false;  // the relocations were counted
    std::map<std::string, int> kinds;
    // Table entry number of a primitive to the number of marked cells that hold it.
    std::map<int, int> prims;
    std::vector<std::string> suspicious;
};

std::optional<ImageFile> parse(const std::vector<unsigned char>& bytes) {
    ImageFile f{bytes};
    // The magic is looked for at chunk boundaries only. With chunks of 8 bytes, a magic at 16
    // means a preamble of 16 bytes and an image that starts at 24.
    while (f.magic_at + chunk_bytes <= f.size() && std::memcmp(&bytes[f.magic_at], magic, magic_length) != 0)
        f.magic_at += chunk_bytes;
    // The loop also ends when less than a chunk is left, which means no magic was found; an empty
    // file ends here too.
    if (f.magic_at + chunk_bytes > f.size()) return std::nullopt;
    f.image_at = f.magic_at + chunk_bytes;
    return f;
}

// Counts the marked cells by kind and notes what the loader would trip over.
void check_relocations(const ImageFile& f, Findings& out) {
    const std::int32_t size = f.image_bytes();
    const std::size_t map_at = f.map_at();
    // One bit per cell, the highest bit of a byte first: cell 10 is bit 0x20 of byte 1.
    auto marked = [&](std::int32_t i) { return (f.bytes[map_at + i / 8] & (0x80 >> (i % 8))) != 0; };
    auto& bad = out.suspicious;
    const std::int32_t cells = size / 4;
    for (std::int32_t i = 0; i < cells; ++i) {
        if (!marked(i)) continue;
        const std::int32_t v = f.cell_at(f.image_at + 4 * i);
        if (i == load_address || i == checksum) bad.push_back("header cell " + std::to_string(i) + " is marked");
        // Sizes are plain numbers; a mark would have them relocated like addresses.
        if (i >= image_size && i <= locals_stack_size) bad.push_back("size cell " + std::to_string(i) + " is marked");
        const Relocation r = decode_relocation(v);
        const int k = static_cast<int>(r.entry);
        switch (r.kind) {
            case RelocationKind::offset:
                ++out.kinds["offset"];
                // An offset equal to the size passes, as it is the address just after the image.
                if (v > size) bad.push_back("cell " + std::to_string(i) + " points past the image: " + std::to_string(v));
                break;
            case RelocationKind::null: ++out.kinds["null (-1)"]; break;
            case RelocationKind::routine: ++out.kinds["code field " + std::string(vm::primitive_info(k)->name)]; break;
            case RelocationKind::does_field:
                ++out.kinds["does pair (-8)"];
                // A does pair takes two cells but only the first carries a mark. Testing for the
                // last cell first keeps marked(i + 1) and cell_at inside the image. Unlike a plain
                // offset, the does-code may not equal the size, because no code lies there.
                if (i + 1 >= cells) bad.push_back("-8 in the last cell");
                else if (marked(i + 1)) bad.push_back("cell after the -8 at cell " + std::to_string(i) + " is marked");
                else if (f.cell_at(f.image_at + 4 * (i + 1)) >= size) bad.push_back("does-code past the image");
                break;
            case RelocationKind::does_mark: ++out.kinds["does mark (-9)"]; break;
            case RelocationKind::primitive:
                ++out.kinds["primitive"];
                // Unknown numbers stay out of prims, since report takes the name of each entry
                // there without a null test.
                if (!vm::primitive_info(k)) bad.push_back("unknown primitive " + std::to_string(k) + " at cell " + std::to_string(i));
                else ++out.prims[k];
                break;
        }
    }
    if (!marked(boot_entry)) bad.push_back("boot entry is not marked");
    if (!marked(throw_entry)) bad.push_back("throw entry is not marked");
    out.scanned = true;
}

// Everything that can be said about the file; a part cut short ends the
// checks that need it, and the findings so far stay.
Findings check(const ImageFile& f) {
    Findings out;
    auto& bad = out.suspicious;
    out.preamble = f.magic_at;
    out.format = f.bytes[f.magic_at + magic_length];
    if (out.format != format_byte) bad.push_back("format byte is not 0x05");
    if (!f.has_header()) {
        bad.push_back("the header is truncated");
        return out;
    }
    out.header.emplace();
    for (int i = 0; i < static_cast<int>(header_cells); ++i) out.header->push_back(f.header(i));
    out.relocatable = f.header(load_address) == 0;
    const std::int32_t size = f.image_bytes();
    // Later steps rely on this: the size becomes an offset in the file and is divided into whole
    // cells. A size of 66, for example, stops here because 2 bytes are left over.
    if (size < header_size || size % 4) {
        bad.push_back("image size below 64 or not a multiple of 4");
        return out;
    }
    if (f.size() < f.image_at + size) {
        bad.push_back("the image is truncated");
        return out;
    }
    if (f.header(dict_size) < size) bad.push_back("dictionary size below the image size");
    for (int c = data_stack_size; c <= locals_stack_size; ++c)
        if (f.header(c) <= 0) bad.push_back(std::string(header_names[c]) + " is not positive");
    // An image with a fixed load address is not checked for a bitmap, so its report has no
    // relocation counts.
    if (!out.relocatable) return out;
    if (f.size() < f.map_at() + bitmap_bytes(size)) {
        bad.push_back("the relocation bitmap is truncated");
        return out;
    }
    check_relocations(f, out);
    return out;
}

void report(const std::string& path, const Findings& found) {
    std::printf("file: %s\npreamble: %zu bytes\nformat byte: 0x%02x\n", path.c_str(), found.preamble, found.format);
    if (found.header) {
        for (std::size_t i = 0; i < found.header->size(); ++i)
            std::printf("cell %2zu %-18s %d\n", i, header_names[i], (*found.header)[i]);
        std::printf("relocatable: %s\n", found.relocatable ? "yes" : "no");
    }
    if (found.scanned) {
        std::printf("relocations by kind:\n");
        for (auto& [kind, n] : found.kinds) std::printf("  %-24s %d\n", kind.c_str(), n);
        std::printf("primitives used: %zu\n", found.prims.size());
        for (auto& [k, n] : found.prims) std::printf("  %3d %-18s %d\n", k, vm::primitive_info(k)->name, n);
    }
    // Suspicious points are only printed; print_info returns 0 with or without them.
    for (auto& s : found.suspicious) std::printf("suspicious: %s\n", s.c_str());
    if (found.suspicious.empty()) std::printf("nothing suspicious\n");
}

}  // namespace

int print_info(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvak-image: cannot read %s\n", path.c_str());
        return 1;
    }
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<ImageFile> file = parse(bytes);
    if (!file) {
        std::fprintf(stderr, "morvak-image: %s is no image (no magic at a multiple of 8)\n", path.c_str());
        return 1;
    }
    report(path, check(*file));
    return 0;
}

}  // namespace mkimage
