// Internal definitions: the kernel keeps its helpers in a word list of their
// own, outside the default search order, while its own code still compiles
// against every word (the builder finds a name in any word list).
#include "cross_compiler.h"
#include "build_values.h"

#include <algorithm>
#include <sstream>

namespace mkimage {

void CrossCompiler::add_visibility_words() {
    builtin("INTERNAL-WORDLIST", State::interpret,
        "( bits \"name\" -- ) a word list of 2^bits hash chains for the internal definitions, linked after the first", [this] {
            if (internal_) throw CompileError("INTERNAL-WORDLIST given twice");
            if (wordlists_[0].wid < 0) throw CompileError("INTERNAL-WORDLIST needs a HASHED-WORDLIST before it");
            interpret_words_.at("HASHED-WORDLIST")();
            internal_ = wordlists_.size() - 1;
            // The kernel follows the word lists from the first one: the
            // internal one comes next, so that a name is looked for in both.
            image_.store(wordlists_[0].wid + layout::wordlist_link, offset(wordlists_[internal_].wid));
        });
    builtin("INTERNAL", State::interpret, "( -- ) new headers go into the internal word list, up to PUBLIC", [this] {
        if (!internal_) throw CompileError("INTERNAL before INTERNAL-WORDLIST");
        if (public_current_) throw CompileError("INTERNAL inside INTERNAL");
        public_current_ = current_;
        current_ = internal_;
    });
    builtin("PUBLIC", State::interpret, "( -- ) new headers go where they went before INTERNAL", [this] {
        if (!public_current_) throw CompileError("PUBLIC without INTERNAL");
        current_ = *public_current_;
        public_current_.reset();
    });
    builtin("INTERNAL-NAMES", State::interpret, "( \"name ...\" -- ) the words named on the rest of the line move into the internal word list", [this] {
        if (!internal_) throw CompileError("INTERNAL-NAMES before INTERNAL-WORDLIST");
        std::istringstream names(reader_->parse('\n'));
        std::string name;
        if (!(names >> name)) throw CompileError("missing name after INTERNAL-NAMES");
        WordList& from = wordlists_[current_];
        WordList& to = wordlists_[internal_];
        do {
            // The newest word of that name in the current list: a newer one
            // in another list may be what the name finds.
            const std::string key = upper(name);
            auto at = from.nts.end();
            for (auto w = words_.rbegin(); w != words_.rend() && at == from.nts.end(); ++w)
                if (upper(w->name) == key) at = std::find(from.nts.begin(), from.nts.end(), w->nt);
            if (at == from.nts.end()) throw CompileError("INTERNAL-NAMES " + name + ": not in the current word list");
            const std::int32_t nt = *at;
            from.nts.erase(at);
            from.names.erase(key);
            to.nts.insert(std::upper_bound(to.nts.begin(), to.nts.end(), nt), nt);
            to.names.insert(key);
        } while (names >> name);
    });
}

// The internal word list and the public one it was split from are one name
// space for the kernel: a name in either needs REDEFINE to be defined again.
std::size_t CrossCompiler::partner_list() const {
    if (!internal_) return current_;
    if (current_ == internal_) return public_current_.value_or(0);
    if (current_ == 0) return internal_;
    return current_;
}

bool CrossCompiler::name_taken(const std::string& key) const {
    return wordlists_[current_].names.count(key) || wordlists_[partner_list()].names.count(key);
}

// Each header links to the one made before it in its own word list; words
// moved by INTERNAL-NAMES change lists, so the links are laid once at the end.
void CrossCompiler::relink_headers() {
    for (WordList& wl : wordlists_) {
        std::int32_t previous = 0;
        for (std::int32_t nt : wl.nts) {
            image_.store(nt + layout::name_link, previous ? offset(previous) : plain(0));
            previous = nt;
        }
        wl.last_nt = previous;
    }
}

}  // namespace mkimage
