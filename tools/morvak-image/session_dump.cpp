/*
 * Loads a dump file whole and checks it in two steps: first the header's length and magic, then
 * the dictionary's size against the addresses in the header. Only then are the dictionary bytes
 * copied, and cell() reads from them.
 */
#include "session_dump.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace mkimage {

// The caller keeps offset + 4 within bytes; there is no check here.
std::uint32_t SessionDump::cell(std::uint32_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
}

bool read_dump(const std::string& path, SessionDump& dump, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the run wrote no dump: the program ended while it was loading, or the system image "
                "that the engine found cannot save";
        return false;
    }
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t header_bytes = dump_header_cells * 4;
    std::uint32_t h[dump_header_cells] = {};
    if (file.size() >= header_bytes) std::memcpy(h, file.data(), header_bytes);
    if (file.size() < header_bytes || h[dump_magic] != dump_magic_value) {
        error = "the dump " + path + " is damaged";
        return false;
    }
    dump.scheme = h[dump_scheme];
    dump.base = h[dump_base];
    dump.here = h[dump_here];
    dump.noop_xt = h[dump_noop_xt];
    dump.voc_link = h[dump_voc_link];
    for (int k = 0; k < 7; ++k) dump.routines[k] = h[dump_routine0 + k];
    // The wrapped result for here below base is harmless, because the next line tests that first.
    const std::size_t size = dump.here - dump.base;
    if (dump.here < dump.base || file.size() - header_bytes != size || size < 64) {
        error = "the dump " + path + " does not hold the dictionary it announces";
        return false;
    }
    dump.bytes.assign(file.begin() + header_bytes, file.end());
    // Padded to a multiple of 8 bytes: 68 becomes 72. size() still gives 68.
    dump.bytes.resize((size + 7) / 8 * 8, 0);
    return true;
}

}  // namespace mkimage
