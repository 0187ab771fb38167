/*
 * Turns Forth source into a relocatable memory image, one name at a time. Depending on whether a
 * definition is open, a name runs a builtin, pushes a value on the build-time stack or appends
 * cells to the image. Values carry their relocation kind along, so addresses and tokens are never
 * mistaken for plain numbers. New words get a header and a code field in the image and an entry in
 * the name index, while an open definition stays out of that index until it is revealed. Forward
 * branches are laid down with an empty offset that is filled once the target is known.
 */
#include "cross_compiler.h"
#include "build_values.h"
#include "layout_constants.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "vm/primitive_names.h"

namespace mkimage {

CrossCompiler::CrossCompiler(TargetImage& image) : image_(image) {
    wordlists_.push_back({"FORTH", -1, 0, 0, {}, {}});
    add_defining_words();
    add_wordlist_words();
    add_directives();
    add_visibility_words();
    add_image_words();
    add_stack_words();
    add_source_words();
    add_control_words();
    add_loop_words();
    add_string_words();
}

// A state that is neither compile nor interpret enters both tables. Names must be given in upper
// case, because interpret_word() looks them up that way.
void CrossCompiler::builtin(const char* name, State state, const char* effect, Builtin run) {
    if (state != State::compile) interpret_words_[name] = run;
    if (state != State::interpret) compile_words_[name] = run;
    builtin_infos_.push_back({name, state, effect});
}

// ---------------------------------------------------------------- interpreter

void CrossCompiler::compile_file(const std::string& path) {
    SourceReader reader;
    if (!reader.open(path)) throw CompileError(path + ": cannot read this file");
    // The previous reader is kept so that a nested call can hand reading back to the file that
    // asked for it.
    SourceReader* outer = reader_;
    reader_ = &reader;
    try {
        for (std::string word = reader.parse_name(); !word.empty(); word = reader.parse_name())
            interpret_word(word);
    } catch (const std::runtime_error& e) {
        // The position is read while this reader still stands at the failing word. reader_ must be
        // put back before the throw, as it points to a local object that is about to be destroyed.
        const std::string where = reader.where();
        reader_ = outer;
        throw CompileError(where + ": " + e.what());
    }
    if (compiling_) throw CompileError(path + ": file ends inside a definition");
    if (public_current_) throw CompileError(path + ": file ends after INTERNAL without PUBLIC");
    reader_ = outer;
}

// The order of lookup decides what a name means: builtins, layout constants and defined words all
// win over numbers. In base 16, ADD is the word of that name if one exists, and otherwise the
// number 2781.
void CrossCompiler::interpret_word(const std::string& word) {
    const std::string key = upper(word);
    if (compiling_) {
        if (auto it = compile_words_.find(key); it != compile_words_.end()) return it->second();
        if (const std::int32_t* v = layout_constant(key)) return compile_literal(plain(*v));
        if (const Word* w = find(key)) return compile_word(*w);
        if (auto xt = xt_of(key)) return image_.comma(*xt);
        std::vector<Value> number;
        if (!to_number(word, number)) throw CompileError("undefined word " + word);
        // The low cell of a double comes first, so its high cell ends up on top of the stack.
        for (Value v : number) compile_literal(v);
        return;
    }
    if (auto it = interpret_words_.find(key); it != interpret_words_.end()) return it->second();
    if (const std::int32_t* v = layout_constant(key)) return push(plain(*v));
    if (const Word* w = find(key)) return execute_at_build_time(*w);
    std::vector<Value> number;
    if (!to_number(word, number)) throw CompileError("undefined word " + word);
    for (Value v : number) push(v);
}

// Accepts a quoted character, or an optional base prefix, a minus sign, digits and a final point
// that makes a double. $-1F. gives the cells -31 and -1. On failure out is left unchanged.
bool CrossCompiler::to_number(const std::string& word, std::vector<Value>& out) const {
    if (word.size() == 3 && word[0] == '\'' && word[2] == '\'') {
        out.push_back(plain(static_cast<unsigned char>(word[1])));
        return true;
    }
    std::size_t i = 0;
    int base = base_;
    if (i < word.size()) {
        switch (word[i]) {
            case '#': base = 10; ++i; break;
            case '$': base = 16; ++i; break;
            case '%': base = 2; ++i; break;
        }
    }
    bool negative = false;
    if (i < word.size() && word[i] == '-') {
        negative = true;
        ++i;
    }
    bool is_double = false;
    std::size_t end = word.size();
    if (end > i && word[end - 1] == '.') {
        is_double = true;
        --end;
    }
    // Rejects a word with no digits left, such as a lone minus sign, prefix or point.
    if (i >= end) return false;
    std::uint64_t n = 0;
    for (; i < end; ++i) {
        const int d = digit_value(word[i]);
        if (d >= base) return false;
        n = n * base + d;
    }
    // n is unsigned, so negation wraps to the two's complement pattern of all 64 bits, and the
    // high cell of a negative double comes out right.
    if (negative) n = -n;
    // A single number keeps just its low 32 bits, so $FFFFFFFF becomes -1.
    out.push_back(plain(static_cast<std::int32_t>(n)));
    if (is_double) out.push_back(plain(static_cast<std::int32_t>(n >> 32)));
    return true;
}

std::string CrossCompiler::next_name(const char* what) {
    std::string name = reader_->parse_name();
    if (name.empty()) throw CompileError(std::string("missing name after ") + what);
    return name;
}

Value CrossCompiler::pop(Tag tag) {
    if (stack_.empty()) throw CompileError("build-time stack underflow");
    Item it = stack_.back();
    // The tag is checked before the item is removed. A number left on top of an open IF is thus
    // reported here, when THEN asks for an orig.
    if (it.tag != tag) throw CompileError("unbalanced control structure");
    stack_.pop_back();
    return it.v;
}

std::int32_t CrossCompiler::pop_plain() {
    Value v = pop();
    if (v.r != Reloc::none) throw CompileError("a plain number was expected");
    return v.v;
}

// Gives a word the effect its run-time code would have, using the current contents of the image.
// body_of() runs first, so a word without a body in the image is refused whatever its kind.
void CrossCompiler::execute_at_build_time(const Word& w) {
    const std::int32_t body = body_of(w);
    switch (w.kind) {
        case Kind::constant:
        case Kind::value: return push(image_.fetch(body));
        case Kind::variable:
        case Kind::create:
        case Kind::wordlist: return push(offset(body));
        // add() lets a field offset apply to an address as well as to a plain number, and the
        // result keeps its kind.
        case Kind::field: return push(add(pop(), image_.fetch(body)));
        case Kind::buffer: throw CompileError(w.name + " is a buffer, whose address is known only at the end of the build");
        default: throw CompileError(w.name + " cannot run at build time");
    }
}

void CrossCompiler::compile_word(const Word& w) {
    if (w.immediate) throw CompileError("immediate word " + w.name + " cannot run at build time");
    image_.comma(w.xt);
}

// ---------------------------------------------------------------- dictionary

std::int32_t CrossCompiler::header(const std::string& name, std::uint8_t flags) {
    if (name.size() > layout::name_max_length) throw CompileError("name longer than 31 characters: " + name);
    const std::string key = upper(name);
    if (layout_constant(key)) throw CompileError(name + " is a layout constant of the builder");
    WordList& wl = wordlists_[current_];
    // Asked before the key is inserted, or every name would look taken.
    const bool taken = name_taken(key);
    wl.names.insert(key);
    if (taken) permit_redefinition(name);
    image_.align();
    const std::int32_t nt = image_.here();
    // The link leads to the previous header of the same word list. 0 ends the chain, which is also
    // how last_nt says that the list is empty.
    image_.comma(wl.last_nt ? offset(wl.last_nt) : plain(0));
    image_.byte_comma(static_cast<std::uint8_t>(name.size() | flags));
    // finish() reads headers back through these constants, while the code here writes the fields
    // in sequence, so the two must agree. A name of three letters fills exactly 8 bytes.
    static_assert(layout::name_link == 0 && layout::name_count == 4 && layout::name_chars == 5);
    // The name is stored as written in the source; only the builder's own indexes use the
    // upper-case key.
    for (char ch : name) image_.byte_comma(static_cast<std::uint8_t>(ch));
    image_.align();
    wl.last_nt = nt;
    wl.nts.push_back(nt);
    return nt;
}

// Writes the routine's token and a zero cell; the body starts behind them, where body_of() expects
// it.
void CrossCompiler::code_field(int routine) {
    image_.comma(token(token_of(routine)));
    image_.comma(plain(0));
}

void CrossCompiler::define(const std::string& name, Kind kind, int routine) {
    Word w;
    w.name = name;
    w.kind = kind;
    w.nt = header(name);
    // The xt is the address just behind the header, so header() has to run before this and
    // code_field() after it.
    w.xt = offset(image_.here());
    code_field(routine);
    words_.push_back(w);
    // The index holds positions, which stay valid when words_ grows. A redefinition replaces the
    // position, while the older Word stays in words_.
    by_name_[upper(name)] = words_.size() - 1;
}

const CrossCompiler::Word* CrossCompiler::find(const std::string& key) const {
    auto it = by_name_.find(key);
    // The pointer is good only until the next word is added, since words_ may then move its
    // elements.
    return it == by_name_.end() ? nullptr : &words_[it->second];
}

const CrossCompiler::Word& CrossCompiler::require(const std::string& name) {
    const Word* w = find(upper(name));
    if (!w) throw CompileError("undefined word " + name);
    return *w;
}

CrossCompiler::Word& CrossCompiler::latest() {
    // An open definition is not in words_ yet, so it has to be considered first.
    if (have_pending_) return pending_;
    if (words_.empty()) throw CompileError("no word defined yet");
    return words_.back();
}

std::int32_t CrossCompiler::body_of(const Word& w) const {
    // An xt that is not an image offset has no cells behind it to address.
    if (w.xt.r != Reloc::offset) throw CompileError(w.name + " has no body in the image");
    return w.xt.v + vm::body_offset;
}

void CrossCompiler::reveal() {
    // Does nothing without a pending definition, so a repeated call adds no second entry. Until
    // this point the name still finds the older word, if there is one.
    if (!have_pending_) return;
    words_.push_back(pending_);
    by_name_[upper(pending_.name)] = words_.size() - 1;
    have_pending_ = false;
}

// ---------------------------------------------------------------- threaded code

void CrossCompiler::compile_prim(const char* name) {
    const auto* p = vm::primitive_by_name(name);
    if (!p) throw CompileError(std::string("no primitive ") + name);
    image_.comma(token(token_of(p->number)));
}

void CrossCompiler::compile_target(const char* name) {
    const Word& w = require(name);
    image_.comma(w.xt);
}

void CrossCompiler::compile_literal(Value v) {
    compile_prim("LIT");
    image_.comma(v);
}

// Returns the address of the offset cell, not of the primitive, because resolve() both measures
// from that cell and writes to it.
std::int32_t CrossCompiler::forward(const char* prim) {
    compile_prim(prim);
    const std::int32_t orig = image_.here();
    image_.comma(plain(0));
    return orig;
}

void CrossCompiler::backward(const char* prim, std::int32_t dest) {
    compile_prim(prim);
    // Offsets count from the offset cell itself, and here() is read before comma() advances it.
    // For dest 100 and a cell at 124 the offset is -24.
    image_.comma(plain(dest - image_.here()));
}

void CrossCompiler::resolve(std::int32_t orig, std::int32_t target) { image_.store(orig, plain(target - orig)); }

std::string CrossCompiler::parse_string(char delimiter) { return reader_->parse(delimiter); }

// BRANCH over the characters, then the literals of their address (and length).
void CrossCompiler::compile_string(const std::string& s, bool counted) {
    // A counted string keeps its length in a single byte.
    if (counted && s.size() > 255) throw CompileError("counted string longer than 255 characters");
    // The characters lie in the middle of threaded code, so execution has to jump over them. For
    // HI with BRANCH at 200, the offset cell is 204, the characters are at 208 and 209, and code
    // goes on at 212, so the offset is 8. The literals pushed are then 208 and 2.
    const std::int32_t orig = forward("BRANCH");
    const std::int32_t addr = image_.here();
    if (counted) image_.byte_comma(static_cast<std::uint8_t>(s.size()));
    for (char ch : s) image_.byte_comma(static_cast<std::uint8_t>(ch));
    image_.align();
    resolve(orig, image_.here());
    compile_literal(offset(addr));
    if (!counted) compile_literal(plain(static_cast<std::int32_t>(s.size())));
}

}  // namespace mkimage
