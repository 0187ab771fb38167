#include "dump_compare.h"

#include <algorithm>
#include <cstdio>

#include "image_format.h"
#include "vm/primitive_names.h"
#include "vm/types.h"
#include "word_map.h"

namespace mkimage {

namespace {

constexpr int does_mark_entry = 7;
// A saved image leaves at least this much of its dictionary free.
constexpr std::int32_t growth_bytes = 65536;

// Where the engine's table lay in one run, and what its code fields held.
struct RunTable {
    std::uint32_t table;  // the address of entry 0
    bool ditc;
    const std::uint32_t* routines;

    explicit RunTable(const SessionDump& d)
        : table(d.noop_xt - 4u * static_cast<std::uint32_t>(vm::primitive_by_name("NOOP")->number)),
          ditc(d.scheme == 2), routines(d.routines) {}

    // The table entry whose address v is, or -1.
    int entry_at(std::uint32_t v) const {
        if ((v - table) % 4 != 0 || v - table >= 4u * vm::table_entries) return -1;
        return static_cast<int>((v - table) / 4);
    }
};

// The token of the format that both values stand for, or 0 if none: a
// routine's code field, the does mark (double-indirect threading), a
// primitive's execution token.
std::int32_t engine_token(std::uint32_t a, std::uint32_t b, const RunTable& ta, const RunTable& tb) {
    for (int k = 0; k < vm::routine_count; ++k)
        if (a == ta.routines[k] && b == tb.routines[k]) return token_of(k);
    const int k = ta.entry_at(a);
    if (k < 0 || k != tb.entry_at(b)) return 0;
    if (k == does_mark_entry && ta.ditc) return reloc_does_mark;
    if (k >= vm::first_primitive && vm::primitive_info(k)) return token_of(k);
    return 0;
}

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "$%x", v);
    return text;
}

class Comparison {
public:
    Comparison(const SessionDump& a, const SessionDump& b, TargetImage& image, std::vector<std::string>& errors)
        : a_(a), b_(b), ta_(a), tb_(b), words_(a), image_(image), errors_(errors),
          size_(static_cast<std::uint32_t>(a.bytes.size())) {}

    void run() {
        image_.allot(static_cast<std::int32_t>(size_) - image_.here());
        header();
        for (std::uint32_t at = header_bytes; at < size_; at += 4) at = classify(at);
    }

private:
    // The header: sizes as in effect, the entries relocated, the stack bases and
    // the cells the loader fills left 0.
    void header() {
        image_.set_header(image_size, plain(static_cast<std::int32_t>(size_)));
        const std::int32_t dict = static_cast<std::int32_t>(a_.cell(4 * dict_size));
        image_.set_header(dict_size, plain(std::max(dict, static_cast<std::int32_t>(size_) + growth_bytes)));
        for (int c = data_stack_size; c <= locals_stack_size; ++c)
            image_.set_header(c, plain(static_cast<std::int32_t>(a_.cell(4 * c))));
        for (int c = boot_entry; c < data_stack_base; ++c) classify(4 * c);
        for (int c : {boot_entry, throw_entry})
            if (image_.header(c).r != Reloc::offset) fail(4 * c, "the boot or throw entry is no address in the image");
    }

    // Classifies the cell at offset at and stores it; returns the offset of the
    // last cell it took (the does-code cell after a does-word's code field).
    std::uint32_t classify(std::uint32_t at) {
        const std::uint32_t va = a_.cell(at), vb = b_.cell(at);
        const auto off = static_cast<std::int32_t>(at);
        if (const std::int32_t t = engine_token(va, vb, ta_, tb_)) {
            image_.store(off, token(t));
            if (t != reloc_does_field) return at;
            if (at + 4 >= size_) {
                fail(at, "a does-word's code field ends the image");
                return at;
            }
            std::int32_t target;
            if (image_address(at + 4, target)) image_.store(off + 4, {target, Reloc::does_code});
            else fail(at + 4, "the does-code of a does-word is no address in the image");
            return at + 4;
        }
        std::int32_t target;
        if (image_address(at, target)) image_.store(off, offset(target));
        else if (va == vb && on_a_stack(va)) fail(at, "it holds " + hex(va) + ", an address on a stack of the engine");
        else if (va == vb) image_.store(off, plain(static_cast<std::int32_t>(va)));
        else if (vb - va == b_.base - a_.base)
            fail(at, "it points outside the saved dictionary (" + hex(va - a_.base) + " from its start)");
        else
            fail(at, "it holds " + hex(va) + " in one run and " + hex(vb) +
                         " in the other: memory from ALLOCATE, an open file and other host addresses cannot be saved");
        return at;
    }

    // An address in the image moves with it; HERE itself is one.
    bool image_address(std::uint32_t at, std::int32_t& target) const {
        const std::uint32_t va = a_.cell(at), vb = b_.cell(at);
        if (vb - va != b_.base - a_.base || va - a_.base > size_) return false;
        target = static_cast<std::int32_t>(va - a_.base);
        return true;
    }

    // Where the host put the stacks may not change between the runs; an
    // address on one is no data all the same.
    bool on_a_stack(std::uint32_t v) const {
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t base = a_.cell(4 * (data_stack_base + k)), size = a_.cell(4 * (data_stack_size + k));
            if (v - base <= size) return true;
        }
        return false;
    }

    void fail(std::uint32_t at, const std::string& why) {
        errors_.push_back("cannot save the cell at image offset " + std::to_string(at) + " in " +
                          words_.word_at(at) + ": " + why);
    }

    const SessionDump& a_;
    const SessionDump& b_;
    RunTable ta_, tb_;
    WordMap words_;
    TargetImage& image_;
    std::vector<std::string>& errors_;
    std::uint32_t size_;
};

}  // namespace

bool compare_dumps(const SessionDump& a, const SessionDump& b, TargetImage& image, std::vector<std::string>& errors) {
    if (a.scheme != b.scheme || a.bytes.size() != b.bytes.size()) {
        errors.push_back("the two runs of the program did not load the same dictionary");
        return false;
    }
    if (a.base == b.base) {
        errors.push_back("the image lay at the same address in both runs, so addresses cannot be told from data");
        return false;
    }
    Comparison(a, b, image, errors).run();
    return errors.empty();
}

}  // namespace mkimage
