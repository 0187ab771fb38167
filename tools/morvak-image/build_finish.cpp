// The end of a build: hash tables, the dictionary pointer, sizes, entries.
#include "cross_compiler.h"
#include "build_values.h"
#include "vm/string_ops.h"

namespace mkimage {

// ---------------------------------------------------------------- the end

void CrossCompiler::finish() {
    if (compiling_) throw CompileError("the source ends inside a definition");
    // A name still in redefinitions_ was announced but never defined again; the loop throws on the
    // first one and does nothing when the collection is empty.
    for (const std::string& name : redefinitions_) throw CompileError("REDEFINE " + name + " but no new definition of it");
    relink_headers();
    for (WordList& wl : wordlists_) {
        // A negative wid, such as the -1 the constructor gives FORTH, means the list has no cells
        // in the image to fill.
        if (wl.wid < 0) continue;
        if (wl.last_nt) image_.store(wl.wid + layout::wordlist_latest, offset(wl.last_nt));
        image_.align();
        for (std::int32_t nt : wl.nts) {
            // The count byte also holds the header's flags, so the mask keeps just the length.
            const std::uint8_t count = image_.fetch_byte(nt + layout::name_count) & layout::name_length_mask;
            std::string name;
            for (int i = 0; i < count; ++i) name += static_cast<char>(image_.fetch_byte(nt + layout::name_chars + i));
            const std::int32_t bucket = wl.wid + layout::wordlist_chains + 4 * vm::string_hash(reinterpret_cast<const vm::Byte*>(name.data()), count, static_cast<vm::UCell>(wl.bits));
            const std::int32_t node = image_.here();
            // Each node is a link to the former chain head, then the name token. Storing the node
            // in the bucket makes it the new head, so of two names in one bucket the later
            // definition is met first.
            image_.comma(image_.fetch(bucket));
            image_.comma(offset(nt));
            image_.store(bucket, offset(node));
        }
    }
    image_.align(8);
    const std::int32_t size = image_.here();
    // Buffers are placed after size is taken, so they add nothing to the image size. With size
    // 4000 and 256 buffer bytes, free is 4256 and the default dictionary size 69792.
    const std::int32_t free = place_buffers(size);
    if (!here_variable_.empty()) image_.store(body_of(require(here_variable_)), offset(free));
    static const std::int32_t defaults[8] = {0, 0, 0, 0, 16384, 8192, 16384, 16384};
    std::int32_t dict = size_given_[dict_size] ? sizes_[dict_size].v : free + 65536;
    if (dict < free) {
        warnings_.push_back("dictionary size raised to the image size and its buffers");
        dict = free;
    }
    image_.set_header(image_size, plain(size));
    image_.set_header(dict_size, plain(dict));
    // The stack size cells index both size_given_ and defaults, so they must stay consecutive and
    // below 8.
    for (int cell = data_stack_size; cell <= locals_stack_size; ++cell)
        image_.set_header(cell, plain(size_given_[cell] ? sizes_[cell].v : defaults[cell]));
    if (boot_name_.empty()) throw CompileError("no BOOT-ENTRY given");
    auto entry = [&](const std::string& name) {
        // An entry is the address of the threaded code itself, the body, and not the xt. Other
        // kinds of word have no threaded code there to start.
        const Word& w = require(name);
        if (w.kind != Kind::colon) throw CompileError(name + " is not a colon definition");
        return offset(body_of(w));
    };
    image_.set_header(boot_entry, entry(boot_name_));
    if (throw_name_.empty()) warnings_.push_back("no THROW-ENTRY given; signals restart the boot code");
    image_.set_header(throw_entry, entry(throw_name_.empty() ? boot_name_ : throw_name_));
}

// The buffers follow the image's end; returns the first byte after them, where
// the dictionary's free space begins.
std::int32_t CrossCompiler::place_buffers(std::int32_t image_end) {
    // A buffer's body cell gets its address only now, because b.at counts from an image end that
    // was unknown while compiling.
    for (const Buffer& b : buffers_) image_.store(b.body, offset(image_end + b.at));
    return image_end + buffer_bytes_;
}

}  // namespace mkimage
