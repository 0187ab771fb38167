// The dump that the system image's (SAVE-SESSION) writes at the end of a run
// of `morvak-image save`: sixteen cells that say where the image and the
// engine's table lay in that run, then the dictionary from the image header
// up to HERE, as it was in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkimage {

// The cells of the dump's own header, as kernel/save.fs writes them.
enum DumpCell : int {
    dump_magic = 0,        // "MVKD"
    dump_scheme = 1,       // THREADING-SCHEME: 1 indirect, 2 double-indirect
    dump_base = 2,         // the image's address
    dump_here = 3,         // HERE
    dump_noop_xt = 4,      // the execution token of NOOP
    dump_voc_link = 5,     // the newest word list
    dump_routine0 = 6,     // the code-field values of routines 0 to 6
    dump_header_cells = 16,
};
inline constexpr std::uint32_t dump_magic_value = 0x444b564d;

struct SessionDump {
    std::uint32_t scheme = 0;
    std::uint32_t base = 0;
    std::uint32_t here = 0;
    std::uint32_t noop_xt = 0;
    std::uint32_t voc_link = 0;
    std::uint32_t routines[7] = {};
    std::vector<std::uint8_t> bytes;  // the dictionary, base to HERE, padded with zeros to whole cells

    std::uint32_t cell(std::uint32_t offset) const;  // at a cell-aligned offset inside bytes
    std::uint32_t size() const { return here - base; }
};

// Reads a dump; on failure says why in error and returns false.
bool read_dump(const std::string& path, SessionDump& dump, std::string& error);

}  // namespace mkimage
