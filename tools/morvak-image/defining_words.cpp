// The build-time words that define target words, directives, and the words
// that work on the image and the build-time stack.
#include "cross_compiler.h"
#include "build_values.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "vm/primitive_names.h"

namespace mkimage {

// ---------------------------------------------------------------- defining words

void CrossCompiler::w_colon() {
    pending_ = Word{};
    pending_.name = next_name(":");
    pending_.kind = Kind::colon;
    pending_.nt = header(pending_.name);
    pending_.xt = offset(image_.here());
    code_field(docol);
    have_pending_ = true;
    anonymous_ = false;
    compiling_ = true;
    push(plain(0), Tag::colon_sys);
}

void CrossCompiler::w_semicolon() {
    pop(Tag::colon_sys);
    compile_prim("EXIT");
    compiling_ = false;
    if (!anonymous_) reveal();
    anonymous_ = false;
}

void CrossCompiler::w_immediate() {
    Word& w = latest();
    w.immediate = true;
    set_flag(w, layout::name_immediate);
}

void CrossCompiler::w_compile_only() {
    Word& w = latest();
    set_flag(w, layout::name_compile_only);
}

void CrossCompiler::set_flag(const Word& w, std::uint8_t flag) {
    const std::int32_t count = w.nt + layout::name_count;
    image_.store_byte(count, image_.fetch_byte(count) | flag);
}

void CrossCompiler::w_constant() {
    Value v = pop();
    define(next_name("CONSTANT"), Kind::constant, docon);
    image_.comma(v);
}

void CrossCompiler::w_value() {
    Value v = pop();
    define(next_name("VALUE"), Kind::value, docon);
    // The value mark in the code field's second cell keeps the compiler from
    // folding a value into a literal, as it may a constant.
    image_.store(words_.back().xt.v + 4, plain(1));
    image_.comma(v);
}

void CrossCompiler::w_variable() {
    define(next_name("VARIABLE"), Kind::variable, dovar);
    image_.comma(plain(0));
}

void CrossCompiler::w_2variable() {
    define(next_name("2VARIABLE"), Kind::variable, dovar);
    image_.comma(plain(0));
    image_.comma(plain(0));
}

void CrossCompiler::w_create() { define(next_name("CREATE"), Kind::create, dovar); }

void CrossCompiler::w_buffer() {
    const std::int32_t n = pop_plain();
    define(next_name("BUFFER:"), Kind::create, dovar);
    image_.allot(n);
}

void CrossCompiler::w_defer() {
    define(next_name("DEFER"), Kind::defer, dodefer);
    image_.comma(token(token_of(vm::primitive_by_name("NOOP")->number)));
}

void CrossCompiler::w_user() {
    const std::int32_t n = pop_plain();
    define(next_name("USER"), Kind::user, douser);
    image_.comma(plain(n));
}

void CrossCompiler::w_field() {
    const std::int32_t size = pop_plain();
    const std::int32_t at = pop_plain();
    define(next_name("+FIELD"), Kind::field, dofield);
    image_.comma(plain(at));
    push(plain(at + size));
}

// SYNONYM new old: an alias header whose cell holds old's xt.
void CrossCompiler::w_synonym() {
    const std::string name = next_name("SYNONYM");
    const std::string old = upper(next_name("SYNONYM"));
    Word w;
    if (const Word* o = find(old)) {
        w = *o;
    } else if (const auto* p = vm::primitive_by_name(old.c_str()); p && p->number >= vm::first_primitive) {
        w.xt = token(token_of(p->number));
    } else {
        throw CompileError("undefined word " + old);
    }
    w.name = name;
    w.kind = Kind::alias;
    w.nt = header(name, layout::name_alias | (w.immediate ? layout::name_immediate : 0));
    image_.comma(w.xt);
    words_.push_back(w);
    by_name_[upper(name)] = words_.size() - 1;
}

// bits HASHED-WORDLIST name: a word list with a hash table of 2^bits chains.
// Its structure: latest header, bits, link (for the kernel), name header,
// then the chain heads. The first one takes over the headers made so far.
void CrossCompiler::w_hashed_wordlist() {
    const std::int32_t bits = pop_plain();
    if (bits < 0 || bits > 16) throw CompileError("hash width must be 0 to 16 bits");
    const std::string name = next_name("HASHED-WORDLIST");
    define(name, Kind::wordlist, dovar);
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
}

void CrossCompiler::w_build_current() {
    const std::string name = upper(next_name("BUILD-CURRENT"));
    for (std::size_t i = 0; i < wordlists_.size(); ++i)
        if (wordlists_[i].name == name) {
            current_ = i;
            return;
        }
    throw CompileError("no hashed word list " + name);
}

void CrossCompiler::w_primitive_headers() {
    for (int i = 0; i < vm::primitive_info_count; ++i) {
        const auto& p = vm::primitive_infos[i];
        if (p.number < 8) continue;
        Word w;
        w.name = p.name;
        for (char& ch : w.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        w.kind = Kind::alias;
        w.xt = token(token_of(p.number));
        w.nt = header(w.name, layout::name_alias);
        image_.comma(w.xt);
        words_.push_back(w);
        by_name_[upper(w.name)] = words_.size() - 1;
    }
}

void CrossCompiler::w_here_variable() {
    here_variable_ = upper(next_name("HERE-VARIABLE"));
    if (require(here_variable_).kind != Kind::variable) throw CompileError(here_variable_ + " is no variable");
}

// REDEFINE name ...: the words named on the rest of the line already exist in
// the current word list, and a later definition replaces each once, on
// purpose. Any other definition of a name that exists there is an error.
void CrossCompiler::w_redefine() {
    std::istringstream names(reader_->parse('\n'));
    std::string name;
    if (!(names >> name)) throw CompileError("missing name after REDEFINE");
    do {
        const std::string key = upper(name);
        if (!wordlists_[current_].names.count(key)) throw CompileError("REDEFINE " + name + ": no such word to replace");
        redefinitions_.insert(key);
    } while (names >> name);
}

void CrossCompiler::permit_redefinition(const std::string& name) {
    if (redefinitions_.erase(upper(name))) return;
    throw CompileError(name + " is defined already (REDEFINE " + name + " first to replace it on purpose)");
}

void CrossCompiler::w_boot_entry() { boot_name_ = next_name("BOOT-ENTRY"); }
void CrossCompiler::w_throw_entry() { throw_name_ = next_name("THROW-ENTRY"); }

void CrossCompiler::w_size(int cell) {
    sizes_[cell] = plain(pop_plain());
    size_given_[cell] = true;
}

// ---------------------------------------------------------------- data and memory

void CrossCompiler::w_comma() {
    image_.align();
    image_.comma(pop());
}
void CrossCompiler::w_c_comma() { image_.byte_comma(static_cast<std::uint8_t>(pop_plain())); }
void CrossCompiler::w_allot() { image_.allot(pop_plain()); }
void CrossCompiler::w_align() { image_.align(); }
void CrossCompiler::w_here() { push(offset(image_.here())); }

void CrossCompiler::w_tick() {
    const std::string name = upper(next_name("'"));
    if (const Word* w = find(name)) return push(w->xt);
    if (const auto* p = vm::primitive_by_name(name.c_str()); p && p->number >= vm::first_primitive)
        return push(token(token_of(p->number)));
    throw CompileError("undefined word " + name);
}

void CrossCompiler::w_is() {
    const Word& w = require(next_name("IS"));
    if (w.kind != Kind::defer) throw CompileError(w.name + " is not a deferred word");
    if (compiling_) {
        compile_literal(offset(body_of(w)));
        compile_prim("!");
    } else {
        image_.store(body_of(w), pop());
    }
}

void CrossCompiler::w_to() {
    const Word& w = require(next_name("TO"));
    if (w.kind != Kind::value) throw CompileError(w.name + " is not a value");
    if (compiling_) {
        compile_literal(offset(body_of(w)));
        compile_prim("!");
    } else {
        image_.store(body_of(w), pop());
    }
}

static std::int32_t address_of(Value v) {
    if (v.r != Reloc::offset) throw CompileError("an image address was expected");
    return v.v;
}

void CrossCompiler::w_fetch() { push(image_.fetch(address_of(pop()))); }
void CrossCompiler::w_store() {
    const std::int32_t a = address_of(pop());
    image_.store(a, pop());
}
void CrossCompiler::w_c_fetch() { push(plain(image_.fetch_byte(address_of(pop())))); }
void CrossCompiler::w_c_store() {
    const std::int32_t a = address_of(pop());
    image_.store_byte(a, static_cast<std::uint8_t>(pop_plain()));
}

void CrossCompiler::w_dot_paren() { std::fprintf(stderr, "%s", reader_->parse(')', false).c_str()); }

void CrossCompiler::w_add() { push(add(pop(), pop())); }
void CrossCompiler::w_sub() {
    Value b = pop();
    push(subtract(pop(), b));
}

void CrossCompiler::w_stack(const char* op) {
    const std::string o = op;
    auto need = [&](std::size_t n) {
        if (stack_.size() < n) throw CompileError("build-time stack underflow");
    };
    if (o == "DUP") { need(1); stack_.push_back(stack_.back()); return; }
    if (o == "DROP") { pop(); return; }
    if (o == "SWAP") { need(2); std::swap(stack_[stack_.size() - 1], stack_[stack_.size() - 2]); return; }
    if (o == "OVER") { need(2); stack_.push_back(stack_[stack_.size() - 2]); return; }
    if (o == "ROT") {
        need(3);
        Item x = stack_[stack_.size() - 3];
        stack_.erase(stack_.end() - 3);
        stack_.push_back(x);
        return;
    }
    if (o == "NIP") { need(2); stack_.erase(stack_.end() - 2); return; }
    if (o == "CELL+") { push(add(pop(), plain(4))); return; }
    if (o == "1+") { push(add(pop(), plain(1))); return; }
    if (o == "1-") { push(add(pop(), plain(-1))); return; }
    if (o == "CHARS") return;
    if (o == "ALIGNED") {
        Value v = pop();
        v.v = (v.v + 3) & ~3;
        push(v);
        return;
    }
    const std::int32_t b = pop_plain();
    auto unary = [&](std::int32_t r) { push(plain(r)); };
    if (o == "NEGATE") return unary(-b);
    if (o == "INVERT") return unary(~b);
    if (o == "CELLS") return unary(b * 4);
    if (o == "2*") return unary(b * 2);
    const std::int32_t a = pop_plain();
    std::int32_t r = 0;
    if (o == "*") r = a * b;
    else if (o == "/" || o == "MOD") {
        if (b == 0) throw CompileError("division by zero");
        r = o == "/" ? a / b : a % b;
    } else if (o == "AND") r = a & b;
    else if (o == "OR") r = a | b;
    else if (o == "XOR") r = a ^ b;
    else if (o == "LSHIFT") r = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (b & 31));
    else if (o == "RSHIFT") r = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) >> (b & 31));
    else if (o == "MAX") r = std::max(a, b);
    else if (o == "MIN") r = std::min(a, b);
    push(plain(r));
}

// DOES> after CREATE at build time makes the latest word a does-word whose
// does-code follows; inside a definition it compiles the kernel's (does>),
// which does the same at run time with the code after it.
void CrossCompiler::w_does() {
    if (compiling_) {
        compile_target("(does>)");
        compile_prim("EXIT");
    } else {
        Word& w = latest();
        if (w.kind != Kind::create) throw CompileError("DOES> needs a word made by CREATE");
        const std::int32_t xt = w.xt.v;
        image_.align();
        image_.store(xt, token(reloc_does_field));
        image_.store(xt + 4, Value{image_.here() + 8, Reloc::does_code});
        compiling_ = true;
        anonymous_ = true;
        push(plain(0), Tag::colon_sys);
    }
    // The does mark: the double-indirect engine recognises does-code by it.
    image_.comma(token(reloc_does_mark));
    image_.comma(plain(0));
}

}  // namespace mkimage
