/*
 * Walks the linked word lists of a dump, and within each list its chain of headers, recording
 * names in a map ordered by header offset. Lookup is then a search for the nearest header at or
 * below an offset.
 */
#include "word_map.h"

#include <set>

#include "image_format.h"

namespace mkimage {

WordMap::WordMap(const SessionDump& dump) {
    const std::uint32_t size = static_cast<std::uint32_t>(dump.bytes.size());
    auto inside = [&](std::uint32_t addr, std::uint32_t n) { return addr - dump.base <= size - n && addr >= dump.base; };
    std::set<std::uint32_t> seen;  // a damaged chain must not loop
    // Word lists and headers share the seen set, so an address met twice ends the chain being
    // followed.
    for (std::uint32_t wid = dump.voc_link; wid && inside(wid, layout::wordlist_name) && seen.insert(wid).second;
         wid = dump.cell(wid - dump.base + layout::wordlist_link)) {
        for (std::uint32_t nt = dump.cell(wid - dump.base + layout::wordlist_latest);
             nt && inside(nt, layout::name_chars) && seen.insert(nt).second;
             nt = dump.cell(nt - dump.base + layout::name_link)) {
            const std::uint32_t at = nt - dump.base;
            const std::uint32_t length = dump.bytes[at + layout::name_count] & layout::name_length_mask;
            // A name running past the dump ends this list only; the outer loop goes on to the
            // next.
            if (!inside(nt, layout::name_chars + length)) break;
            const auto chars = dump.bytes.begin() + at + layout::name_chars;
            names_[at] = std::string(chars, chars + length);
        }
    }
}

std::string WordMap::word_at(std::uint32_t offset) const {
    // With headers at 64 and 96, offset 80 finds 96 and steps back to 64.
    auto it = names_.upper_bound(offset);
    if (it == names_.begin()) return "the image header";
    return (--it)->second;
}

}  // namespace mkimage
