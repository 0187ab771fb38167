/*
 * Answers lookups by name from a fixed table that is built once at program start. Header entries
 * turn a cell's index into a byte offset, while the other entries take their values from layout as
 * they are.
 */
#include "layout_constants.h"

#include <map>

#include "image_format.h"

namespace mkimage {

namespace {

// A header cell is 4 bytes wide, so the cell with index 3 lies at byte 12.
constexpr std::int32_t at(HeaderCell cell) { return cell * 4; }

// The lookup compares names exactly, so keys have to be in upper case.
const std::map<std::string, std::int32_t> constants = {
    {"IMAGE-LOAD-ADDRESS", at(load_address)},
    {"IMAGE-CHECKSUM", at(checksum)},
    {"IMAGE-SIZE", at(image_size)},
    {"IMAGE-DICTIONARY-SIZE", at(dict_size)},
    {"IMAGE-DATA-STACK-SIZE", at(data_stack_size)},
    {"IMAGE-FP-STACK-SIZE", at(fp_stack_size)},
    {"IMAGE-RETURN-STACK-SIZE", at(return_stack_size)},
    {"IMAGE-LOCALS-STACK-SIZE", at(locals_stack_size)},
    {"IMAGE-BOOT-ENTRY", at(boot_entry)},
    {"IMAGE-THROW-ENTRY", at(throw_entry)},
    {"IMAGE-DATA-STACK-BASE", at(data_stack_base)},
    {"IMAGE-FP-STACK-BASE", at(fp_stack_base)},
    {"IMAGE-RETURN-STACK-BASE", at(return_stack_base)},
    {"IMAGE-LOCALS-STACK-BASE", at(locals_stack_base)},
    {"NAME-LINK", layout::name_link},
    {"NAME-COUNT", layout::name_count},
    {"NAME-CHARS", layout::name_chars},
    {"NAME-LENGTH-MASK", layout::name_length_mask},
    {"NAME-MAX-LENGTH", layout::name_max_length},
    {"NAME-IMMEDIATE", layout::name_immediate},
    {"NAME-ALIAS", layout::name_alias},
    {"NAME-COMPILE-ONLY", layout::name_compile_only},
    {"WORDLIST-LATEST", layout::wordlist_latest},
    {"WORDLIST-BITS", layout::wordlist_bits},
    {"WORDLIST-LINK", layout::wordlist_link},
    {"WORDLIST-NAME", layout::wordlist_name},
    {"WORDLIST-CHAINS", layout::wordlist_chains},
    {"NODE-NEXT", layout::node_next},
    {"NODE-HEADER", layout::node_header},
};

}  // namespace

// The pointer leads into the table and stays valid while the program runs. Null means an unknown
// name, which keeps it apart from a constant whose value is 0.
const std::int32_t* layout_constant(const std::string& name) {
    auto it = constants.find(name);
    return it == constants.end() ? nullptr : &it->second;
}

}  // namespace mkimage
