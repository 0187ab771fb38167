// The words of a dumped dictionary by where they lie, for messages that name
// the word a cell belongs to.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "session_dump.h"

namespace mkimage {

class WordMap {
public:
    // Follows the word lists from the dump's newest one, header by header.
    explicit WordMap(const SessionDump& dump);
    // The name of the word whose header is the last one at or before offset.
    std::string word_at(std::uint32_t offset) const;

private:
    std::map<std::uint32_t, std::string> names_;  // header offset -> name
};

}  // namespace mkimage
