// The build-time words that define target words, word lists, and the
// directives of a build.
#include "cross_compiler.h"
#include "build_values.h"

#include <sstream>

#include "vm/primitive_names.h"

namespace mkimage {

void CrossCompiler::add_defining_words() {
    builtin(":", State::interpret, "( \"name\" -- ) start a colon definition, findable after ;", [this] {
        pending_ = Word{};
        pending_.name = next_name(":");
        pending_.kind = Kind::colon;
        pending_.nt = header(pending_.name);
        pending_.xt = offset(image_.here());
        code_field(vm::DOCOL);
        have_pending_ = true;
        anonymous_ = false;
        compiling_ = true;
        push(plain(0), Tag::colon_sys);
    });
    builtin(";", State::compile, "( -- ) compile EXIT and end the definition", [this] {
        pop(Tag::colon_sys);
        compile_prim("EXIT");
        compiling_ = false;
        if (!anonymous_) reveal();
        anonymous_ = false;
    });
    builtin("IMMEDIATE", State::interpret, "( -- ) set the immediate flag of the newest header", [this] {
        Word& w = latest();
        w.immediate = true;
        set_flag(w, layout::name_immediate);
    });
    builtin("COMPILE-ONLY", State::interpret, "( -- ) set the compile-only flag of the newest header",
        [this] { set_flag(latest(), layout::name_compile_only); });
    builtin("CONSTANT", State::interpret, "( x \"name\" -- ) a docon word with body x", [this] {
        Value v = pop();
        define(next_name("CONSTANT"), Kind::constant, vm::DOCON);
        image_.comma(v);
    });
    builtin("VALUE", State::interpret, "( x \"name\" -- ) a docon word with body x and the value mark", [this] {
        Value v = pop();
        define(next_name("VALUE"), Kind::value, vm::DOCON);
        // The value mark in the code field's second cell keeps the compiler from
        // folding a value into a literal, as it may a constant.
        image_.store(words_.back().xt.v + 4, plain(1));
        image_.comma(v);
    });
    builtin("VARIABLE", State::interpret, "( \"name\" -- ) a dovar word with one zero cell", [this] {
        define(next_name("VARIABLE"), Kind::variable, vm::DOVAR);
        image_.comma(plain(0));
    });
    builtin("2VARIABLE", State::interpret, "( \"name\" -- ) a dovar word with two zero cells", [this] {
        define(next_name("2VARIABLE"), Kind::variable, vm::DOVAR);
        image_.comma(plain(0));
        image_.comma(plain(0));
    });
    builtin("CREATE", State::interpret, "( \"name\" -- ) a dovar word",
        [this] { define(next_name("CREATE"), Kind::create, vm::DOVAR); });
    builtin("BUFFER:", State::interpret, "( n \"name\" -- ) a docon word giving the address of n zero bytes past the image's end", [this] {
        const std::int32_t n = pop_plain();
        if (n < 0) throw CompileError("BUFFER: of a negative size");
        define(next_name("BUFFER:"), Kind::buffer, vm::DOCON);
        buffers_.push_back({image_.here(), buffer_bytes_});
        image_.comma(plain(0));
        buffer_bytes_ += (n + 7) & ~7;
    });
    builtin("DEFER", State::interpret, "( \"name\" -- ) a dodefer word, initially NOOP", [this] {
        define(next_name("DEFER"), Kind::defer, vm::DODEFER);
        image_.comma(token(token_of(vm::primitive_by_name("NOOP")->number)));
    });
    builtin("USER", State::interpret, "( n \"name\" -- ) a douser word with offset n", [this] {
        const std::int32_t n = pop_plain();
        define(next_name("USER"), Kind::user, vm::DOUSER);
        image_.comma(plain(n));
    });
    builtin("+FIELD", State::interpret, "( n1 n2 \"name\" -- n3 ) a dofield word with offset n1; n3 = n1 + n2", [this] {
        const std::int32_t size = pop_plain();
        const std::int32_t at = pop_plain();
        define(next_name("+FIELD"), Kind::field, vm::DOFIELD);
        image_.comma(plain(at));
        push(plain(at + size));
    });
    builtin("SYNONYM", State::interpret, "( \"new\" \"old\" -- ) an alias header whose cell holds old's xt", [this] {
        const std::string name = next_name("SYNONYM");
        const std::string old = upper(next_name("SYNONYM"));
        Word w;
        if (const Word* o = find(old)) w = *o;
        else if (auto xt = xt_of(old)) w.xt = *xt;
        else throw CompileError("undefined word " + old);
        define_alias(name, w);
    });
    builtin("DOES>", State::both, "( -- ) after CREATE: the newest word runs the code up to ; (in a definition: (does>))",
        [this] { does(); });
}

void CrossCompiler::set_flag(const Word& w, std::uint8_t flag) {
    const std::int32_t count = w.nt + layout::name_count;
    image_.store_byte(count, image_.fetch_byte(count) | flag);
}

// An alias header: the cell after the name holds the xt of w.
void CrossCompiler::define_alias(const std::string& name, Word w) {
    w.name = name;
    w.kind = Kind::alias;
    w.nt = header(name, layout::name_alias | (w.immediate ? layout::name_immediate : 0));
    image_.comma(w.xt);
    words_.push_back(w);
    by_name_[upper(name)] = words_.size() - 1;
}

// DOES> after CREATE at build time makes the latest word a does-word whose
// does-code follows; inside a definition it compiles the kernel's (does>),
// which does the same at run time with the code after it.
void CrossCompiler::does() {
    if (compiling_) {
        compile_target("(does>)");
        compile_prim("EXIT");
    } else {
        Word& w = latest();
        if (w.kind != Kind::create) throw CompileError("DOES> needs a word made by CREATE");
        const std::int32_t xt = w.xt.v;
        image_.align();
        image_.store(xt, token(reloc_does_field));
        image_.store(xt + 4, Value{image_.here() + vm::does_mark_size, Reloc::does_code});
        compiling_ = true;
        anonymous_ = true;
        push(plain(0), Tag::colon_sys);
    }
    // The does mark: the double-indirect engine recognises does-code by it.
    image_.comma(token(reloc_does_mark));
    image_.comma(plain(0));
}

void CrossCompiler::add_wordlist_words() {
    // Its structure: latest header, bits, link (for the kernel), name header,
    // then the chain heads. The first one takes over the headers made so far.
    builtin("HASHED-WORDLIST", State::interpret, "( bits \"name\" -- ) a word list of 2^bits hash chains; name pushes its wid", [this] {
        const std::int32_t bits = pop_plain();
        if (bits < 0 || bits > 16) throw CompileError("hash width must be 0 to 16 bits");
        const std::string name = next_name("HASHED-WORDLIST");
        define(name, Kind::wordlist, vm::DOVAR);
        const std::int32_t wid = image_.here();
        image_.allot(layout::wordlist_chains + (4 << bits));
        image_.store(wid + layout::wordlist_bits, plain(bits));
        image_.store(wid + layout::wordlist_name, offset(words_.back().nt));
        if (wordlists_[0].wid < 0) {
            wordlists_[0].wid = wid;
            wordlists_[0].bits = bits;
            wordlists_[0].name = upper(name);
        } else {
            wordlists_.push_back({upper(name), wid, bits, 0, {}, {}});
        }
    });
    builtin("BUILD-CURRENT", State::interpret, "( \"name\" -- ) new headers go into that word list", [this] {
        const std::string name = upper(next_name("BUILD-CURRENT"));
        for (std::size_t i = 0; i < wordlists_.size(); ++i)
            if (wordlists_[i].name == name) {
                current_ = i;
                return;
            }
        throw CompileError("no hashed word list " + name);
    });
    builtin("PRIMITIVE-HEADERS", State::interpret, "( -- ) an alias header (lower-case name) for every primitive; those in parentheses internal", [this] {
        for (int i = 0; i < vm::primitive_info_count; ++i) {
            const auto& p = vm::primitive_infos[i];
            if (p.number < vm::first_primitive) continue;
            Word w;
            w.xt = token(token_of(p.number));
            std::string name = p.name;
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // A name in parentheses is a part of compiled code (the run-time
            // words of the control structures, the fused instructions): it
            // goes into the internal word list once there is one.
            const std::size_t list = current_;
            if (internal_ && name.front() == '(') current_ = internal_;
            define_alias(name, w);
            current_ = list;
        }
    });
    // The words named on the rest of the line already exist in the current
    // word list, and a later definition replaces each once, on purpose. Any
    // other definition of a name that exists there is an error.
    builtin("REDEFINE", State::interpret, "( \"name ...\" -- ) the next definition of each name replaces it on purpose", [this] {
        std::istringstream names(reader_->parse('\n'));
        std::string name;
        if (!(names >> name)) throw CompileError("missing name after REDEFINE");
        do {
            const std::string key = upper(name);
            if (!name_taken(key)) throw CompileError("REDEFINE " + name + ": no such word to replace");
            redefinitions_.insert(key);
        } while (names >> name);
    });
}

void CrossCompiler::permit_redefinition(const std::string& name) {
    if (redefinitions_.erase(upper(name))) return;
    throw CompileError(name + " is defined already (REDEFINE " + name + " first to replace it on purpose)");
}

void CrossCompiler::add_directives() {
    builtin("BOOT-ENTRY", State::interpret, "( \"name\" -- ) header cell 8: the body of colon word name",
        [this] { boot_name_ = next_name("BOOT-ENTRY"); });
    builtin("THROW-ENTRY", State::interpret, "( \"name\" -- ) header cell 9: the body of colon word name",
        [this] { throw_name_ = next_name("THROW-ENTRY"); });
    builtin("HERE-VARIABLE", State::interpret, "( \"name\" -- ) at the end, variable name gets the first free address", [this] {
        here_variable_ = upper(next_name("HERE-VARIABLE"));
        if (require(here_variable_).kind != Kind::variable) throw CompileError(here_variable_ + " is no variable");
    });
    static const std::pair<const char*, HeaderCell> sizes[] = {
        {"DICTIONARY-SIZE", dict_size},     {"DATA-STACK-SIZE", data_stack_size},
        {"FP-STACK-SIZE", fp_stack_size},   {"RETURN-STACK-SIZE", return_stack_size},
        {"LOCALS-STACK-SIZE", locals_stack_size}};
    for (const auto& [word, cell] : sizes)
        builtin(word, State::interpret, "( n -- ) the size in bytes in its header cell", [this, cell = cell] {
            sizes_[cell] = plain(pop_plain());
            size_given_[cell] = true;
        });
}

}  // namespace mkimage
