// Loading: magic, format, header, dictionary block, relocation or address check,
// fingerprint, stacks. The file is read only through ImageReader, every size is
// checked before it is used for an allocation or a read, and every failure ends
// in fatal().
#include "startup/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "startup/fatal.h"
#include "startup/image_format.h"
#include "startup/image_reader.h"
#include "startup/options.h"
#include "startup/stacks.h"
#include "vm/engine.h"

namespace startup {

namespace {

using vm::Byte;
using vm::Cell;
using vm::UCell;

// The data stack must hold what go_forth puts there: the unused top cell and the
// four boot arguments.
constexpr UCell boot_data_stack_bytes = 24;

const char* image_name = "";  // the image being loaded, as given, for messages

[[noreturn]] void truncated() { fail(1, "image file %s is truncated\n", image_name); }

// The description line of a format byte. Held in place, not on the heap: the
// trace must not move the blocks allocated after it.
struct FormatLine {
    char text[64];
};
FormatLine describe_format(Byte format) {
    FormatLine line;
    std::snprintf(line.text, sizeof line.text, "%s endian, cell=%d bytes, char=%d bytes, au=%d bytes\n",
                  (format & 1) ? "little" : "   big", 1 << ((format >> 1) & 3), 1 << ((format >> 3) & 3),
                  1 << ((format >> 5) & 3));
    return line;
}

// Rounds a size in effect up to a multiple of 8; a size so close to 2^32 that it
// cannot be rounded cannot be allocated either.
void round_size(Cell& size) {
    std::uint64_t rounded = (static_cast<std::uint64_t>(static_cast<UCell>(size)) + 7) & ~std::uint64_t{7};
    if (rounded > UINT32_MAX) out_of_memory();
    size = static_cast<Cell>(static_cast<UCell>(rounded));
}

// A file that is not a regular file (a pipe, a device such as /dev/zero) may
// never end: the magic must lie within its first megabyte.
constexpr std::uint64_t unending_search_bytes = 1 << 20;

// Reads 8-byte chunks until one starts with the magic; returns the format byte
// and the number of bytes consumed (preamble and magic chunk).
Byte find_magic(ImageReader& in, std::uint64_t& consumed) {
    Byte chunk[image_format::chunk_bytes];
    consumed = 0;
    for (;;) {
        if ((!in.regular() && consumed >= unending_search_bytes) || !in.read(chunk, 0, sizeof chunk))
            fail(1, "image %s doesn't seem to be a Morvak (>=0.4) image.\n", image_name);
        consumed += sizeof chunk;
        if (std::memcmp(chunk, image_format::magic, image_format::magic_length) == 0) return chunk[7];
    }
}

void check_format(Byte format) {
    if (debug)
        std::fprintf(stderr, "Magic found: %.*s %s", static_cast<int>(image_format::magic_length), image_format::magic,
                     describe_format(format).text);
    if (format == image_format::format_byte) return;
    std::fprintf(stderr, "This image is:         %swhereas the machine is %s", describe_format(format).text,
                 describe_format(image_format::format_byte).text);
    fatal(-2);
}

void check_image_size(UCell size) {
    if (size >= image_format::header_bytes && size % sizeof(Cell) == 0) return;
    fail(1, "image file %s has an invalid image size (%lu bytes)\n", image_name, static_cast<unsigned long>(size));
}

// The bitmap follows the image, where the reading stopped.
void read_and_relocate(ImageReader& in, Cell* image, UCell size, Cell* symbols) {
    std::size_t nbytes = image_format::bitmap_bytes(size);
    auto* bitmap = static_cast<Byte*>(std::malloc(nbytes));
    if (bitmap == nullptr) out_of_memory();
    std::span<Byte> bits(bitmap, nbytes);
    if (!in.read(bits, 0, nbytes)) truncated();
    relocate(image, bits, size, symbols);
    std::free(bitmap);
}

void check_load_address(const Cell* header, Cell* image) {
    if (header[image_format::load_address] == 0) return;
    if (header[image_format::load_address] == vm::to_cell(image)) return;
    fail(1, "Cannot load nonrelocatable image (compiled for address $%lx) at address $%lx\n",
         static_cast<unsigned long>(static_cast<UCell>(header[image_format::load_address])),
         static_cast<unsigned long>(static_cast<UCell>(vm::to_cell(image))));
}

void check_fingerprint(const Cell* header, Cell* image, Cell fingerprint) {
    Cell saved = header[image_format::checksum];
    if (saved == 0) {
        image[image_format::checksum] = fingerprint;
    } else if (saved != fingerprint) {
        fail(1, "Checksum of image ($%lx) does not match the executable ($%lx)\n",
             static_cast<unsigned long>(static_cast<UCell>(saved)), static_cast<unsigned long>(static_cast<UCell>(fingerprint)));
    }
}

// The boot and throw entries, relocated, must be addresses inside the image:
// an entry anywhere else faults at once, and a throw entry that faults is
// entered again by its own fault, for ever.
void check_entries(const Cell* image, UCell size) {
    static const char* const names[] = {"boot", "throw"};
    for (int k = 0; k < 2; ++k) {
        UCell entry = static_cast<UCell>(image[image_format::boot_entry + k]);
        UCell start = static_cast<UCell>(vm::to_cell(image));
        if (entry - start < size) continue;
        fail(1, "the %s entry of image %s ($%lx) lies outside the image\n", names[k], image_name,
             static_cast<unsigned long>(entry));
    }
}

// count bytes starting at a multiple of 8 (the block is 64 bytes larger), with the
// trace line under --debug.
void* verbose_malloc(std::size_t count) {
    if (count > SIZE_MAX - 64) out_of_memory();
    // Zeroed (for a block this large, memory fresh from the host, which costs no
    // clearing): the system keeps zero-initialised buffers past its image's end.
    void* block = std::calloc(count + 64, 1);
    if (block == nullptr) fail(1, "%s\n", std::strerror(errno));
    auto start = (reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t{7};
    if (debug) std::fprintf(stderr, "malloc succeeds, address=$%lx\n", static_cast<unsigned long>(start));
    return reinterpret_cast<void*>(start);
}

// Takes the sizes the options left unset from the header as read from the file,
// and makes every size in effect usable: rounded up to a multiple of 8, the
// dictionary at least as large as the image.
void set_stack_sizes(const Cell* header) {
    if (dictsize == 0) dictsize = header[image_format::dict_size];
    if (dsize == 0) dsize = header[image_format::data_stack_size];
    if (rsize == 0) rsize = header[image_format::return_stack_size];
    if (fsize == 0) fsize = header[image_format::fp_stack_size];
    if (lsize == 0) lsize = header[image_format::locals_stack_size];
    // The dictionary holds the whole image, whatever was asked for.
    if (static_cast<UCell>(dictsize) < static_cast<UCell>(header[image_format::image_size]))
        dictsize = header[image_format::image_size];
    for (Cell* size : {&dictsize, &dsize, &rsize, &fsize, &lsize}) round_size(*size);
    if (static_cast<UCell>(dsize) < boot_data_stack_bytes) dsize = boot_data_stack_bytes;
}

// Gives the pages of the first count bytes from start their memory in one call:
// the image is read into them and relocated at once, and a fresh page costs
// several microseconds when it is first touched, a third less when given in a
// batch. A host without the call, or a file that is not a regular one, has
// them faulted in one by one as the image is read.
void populate(Byte* start, std::size_t count) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(stack_page_size());
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + count;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

// Allocates padding + dict_bytes (+64) and reads the file's first bytes_to_read
// bytes to the aligned start + padding, which it returns.
Byte* dict_alloc_read(ImageReader& in, std::uint64_t bytes_to_read, std::uint64_t dict_bytes, std::size_t padding) {
    std::uint64_t total = dict_bytes + padding;
    if (total > SIZE_MAX || bytes_to_read > dict_bytes) out_of_memory();
    auto* start = static_cast<Byte*>(verbose_malloc(static_cast<std::size_t>(total)));
    // No more than the file holds: a truncated file may claim any image size.
    populate(start, padding + static_cast<std::size_t>(std::min(bytes_to_read, in.regular_length())));
    std::span<Byte> block(start, static_cast<std::size_t>(total));
    if (!in.rewind() || !in.read(block, padding, static_cast<std::size_t>(bytes_to_read))) truncated();
    return start + padding;
}

// Writes the sizes in effect into the header and maps the four stacks.
void alloc_stacks(Cell* image) {
    image[image_format::dict_size] = dictsize;
    image[image_format::data_stack_size] = dsize;
    image[image_format::fp_stack_size] = fsize;
    image[image_format::return_stack_size] = rsize;
    image[image_format::locals_stack_size] = lsize;
    // Each stack lies between two guard pages (startup/stacks.h).
    image[image_format::data_stack_base] = vm::to_cell(map_stack(Stack::data, static_cast<UCell>(dsize)));
    image[image_format::fp_stack_base] = vm::to_cell(map_stack(Stack::fp, static_cast<UCell>(fsize)));
    image[image_format::return_stack_base] = vm::to_cell(map_stack(Stack::ret, static_cast<UCell>(rsize)));
    image[image_format::locals_stack_base] = vm::to_cell(map_stack(Stack::locals, static_cast<UCell>(lsize)));
}

}  // namespace

Cell* loader(std::FILE* file, const char* name) {
    image_name = name;
    ImageReader in(file);
    vm::offset_table = offset_image;
    auto* symbols = vm::to_ptr(vm::engine(nullptr, nullptr, nullptr, nullptr, nullptr));
    if (symbols == nullptr) out_of_memory();
    const Cell fingerprint = checksum(symbols);
    const std::size_t padding = offset_image ? image_format::offset_padding : 0;

    std::uint64_t preamble_and_magic = 0;
    check_format(find_magic(in, preamble_and_magic));

    Cell header[image_format::header_cells];
    if (!in.read(std::span<Byte>(reinterpret_cast<Byte*>(header), sizeof header), 0, sizeof header)) truncated();
    const UCell size = static_cast<UCell>(header[image_format::image_size]);
    check_image_size(size);
    set_stack_sizes(header);
    if (debug) std::fprintf(stderr, "pagesize=%ld\n", static_cast<long>(stack_page_size()));

    Byte* start = dict_alloc_read(in, preamble_and_magic + size, preamble_and_magic + static_cast<UCell>(dictsize), padding);
    auto* image = reinterpret_cast<Cell*>(start + preamble_and_magic);
    if (clear_dictionary)
        std::memset(reinterpret_cast<Byte*>(image) + size, 0, static_cast<UCell>(dictsize) - size);

    if (header[image_format::load_address] == 0) read_and_relocate(in, image, size, symbols);
    else check_load_address(header, image);
    check_fingerprint(header, image, fingerprint);
    check_entries(image, size);

    in.close();
    alloc_stacks(image);
    return image;
}

}  // namespace startup
