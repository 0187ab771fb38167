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
    register_builtins();
}

void CrossCompiler::register_builtins() {
    auto& i = interpret_words_;
    i[":"] = [this] { w_colon(); };
    i["IMMEDIATE"] = [this] { w_immediate(); };
    i["COMPILE-ONLY"] = [this] { w_compile_only(); };
    i["CONSTANT"] = [this] { w_constant(); };
    i["VALUE"] = [this] { w_value(); };
    i["VARIABLE"] = [this] { w_variable(); };
    i["2VARIABLE"] = [this] { w_2variable(); };
    i["CREATE"] = [this] { w_create(); };
    i["BUFFER:"] = [this] { w_buffer(); };
    i["DEFER"] = [this] { w_defer(); };
    i["USER"] = [this] { w_user(); };
    i["+FIELD"] = [this] { w_field(); };
    i["SYNONYM"] = [this] { w_synonym(); };
    i["HASHED-WORDLIST"] = [this] { w_hashed_wordlist(); };
    i["BUILD-CURRENT"] = [this] { w_build_current(); };
    i["PRIMITIVE-HEADERS"] = [this] { w_primitive_headers(); };
    i["HERE-VARIABLE"] = [this] { w_here_variable(); };
    i["REDEFINE"] = [this] { w_redefine(); };
    i["BOOT-ENTRY"] = [this] { w_boot_entry(); };
    i["THROW-ENTRY"] = [this] { w_throw_entry(); };
    i[","] = [this] { w_comma(); };
    i["C,"] = [this] { w_c_comma(); };
    i["ALLOT"] = [this] { w_allot(); };
    i["ALIGN"] = [this] { w_align(); };
    i["HERE"] = [this] { w_here(); };
    i["'"] = [this] { w_tick(); };
    i["IS"] = [this] { w_is(); };
    i["TO"] = [this] { w_to(); };
    i["@"] = [this] { w_fetch(); };
    i["!"] = [this] { w_store(); };
    i["C@"] = [this] { w_c_fetch(); };
    i["C!"] = [this] { w_c_store(); };
    i["DECIMAL"] = [this] { w_decimal(); };
    i["HEX"] = [this] { w_hex(); };
    i[".("] = [this] { w_dot_paren(); };
    i["]"] = [this] { w_right_bracket(); };
    i["DOES>"] = [this] { w_does(); };
    i["+"] = [this] { w_add(); };
    i["ORIGIN"] = [this] { push(offset(0)); };
    i["NULL-ADDRESS"] = [this] { push(token(reloc_null)); };
    i["ROUTINE"] = [this] {
        const std::int32_t k = pop_plain();
        if (k < 0 || k > 6) throw CompileError("no code-field routine " + std::to_string(k));
        push(token(token_of(k)));
    };
    i["CHAR"] = [this] { push(plain(static_cast<unsigned char>(next_name("CHAR")[0]))); };
    i["-"] = [this] { w_sub(); };

    auto& c = compile_words_;
    c[";"] = [this] { w_semicolon(); };
    c["["] = [this] { w_left_bracket(); };
    c["LITERAL"] = [this] { c_literal(); };
    c["IF"] = [this] { c_if(); };
    c["ELSE"] = [this] { c_else(); };
    c["THEN"] = [this] { c_then(); };
    c["AHEAD"] = [this] { c_ahead(); };
    c["?DUP-IF"] = [this] { c_qdup_if(); };
    c["BEGIN"] = [this] { c_begin(); };
    c["UNTIL"] = [this] { c_until(); };
    c["AGAIN"] = [this] { c_again(); };
    c["WHILE"] = [this] { c_while(); };
    c["REPEAT"] = [this] { c_repeat(); };
    c["LEAVE"] = [this] { c_leave(); };
    c["CASE"] = [this] { c_case(); };
    c["OF"] = [this] { c_of(); };
    c["ENDOF"] = [this] { c_endof(); };
    c["ENDCASE"] = [this] { c_endcase(); };
    c["RECURSE"] = [this] { c_recurse(); };
    c["EXIT"] = [this] { c_exit(); };
    c["[']"] = [this] { c_bracket_tick(); };
    c["[CHAR]"] = [this] { c_bracket_char(); };
    c["S\""] = [this] { c_s_quote(); };
    c["S\\\""] = [this] { c_s_backslash_quote(); };
    c[".\""] = [this] { c_dot_quote(); };
    c["C\""] = [this] { c_c_quote(); };
    c["ABORT\""] = [this] { c_abort_quote(); };
    c["POSTPONE"] = [this] { c_postpone(); };
    c["DOES>"] = [this] { w_does(); };
    c["IS"] = [this] { w_is(); };
    c["TO"] = [this] { w_to(); };
    // Counted loops: the source word, its entry primitive (conditional entries
    // branch to the loop's UNLOOP), and the loop ends.
    struct LoopEntry { const char* word; const char* prim; bool conditional; };
    static const LoopEntry entries[] = {
        {"DO", "(DO)", false},        {"?DO", "(?DO)", true},          {"+DO", "(?DO-UP)", true},
        {"U+DO", "(?DO-UP-U)", true}, {"-DO", "(?DO-DOWN)", true},     {"U-DO", "(?DO-DOWN-U)", true},
        {"FOR", "(FOR)", false},
    };
    for (const auto& e : entries) c[e.word] = [this, e] { begin_loop(e.prim, e.conditional); };
    static const std::pair<const char*, const char*> ends[] = {
        {"LOOP", "(LOOP)"}, {"+LOOP", "(+LOOP)"}, {"-LOOP", "(LOOP-DOWN)"}, {"NEXT", "(NEXT)"}};
    for (const auto& [word, prim] : ends) c[word] = [this, prim = prim] { end_loop(prim); };
    static const std::pair<const char*, int> sizes[] = {
        {"DICTIONARY-SIZE", dict_size}, {"DATA-STACK-SIZE", data_stack_size},
        {"FP-STACK-SIZE", fp_stack_size},     {"RETURN-STACK-SIZE", return_stack_size},
        {"LOCALS-STACK-SIZE", locals_stack_size}};
    for (const auto& [word, cell] : sizes) i[word] = [this, cell = cell] { w_size(cell); };
    // Comments work in both states.
    i["\\"] = c["\\"] = [this] { w_backslash(); };
    i["("] = c["("] = [this] { w_paren(); };
}

// ---------------------------------------------------------------- interpreter

void CrossCompiler::compile_file(const std::string& path) {
    SourceReader reader;
    if (!reader.open(path)) throw CompileError(path + ": cannot read this file");
    SourceReader* outer = reader_;
    reader_ = &reader;
    try {
        for (std::string word = reader.parse_name(); !word.empty(); word = reader.parse_name())
            interpret_word(word);
    } catch (const CompileError& e) {
        const std::string where = reader.where();
        reader_ = outer;
        throw CompileError(where + ": " + e.what());
    } catch (const std::runtime_error& e) {
        const std::string where = reader.where();
        reader_ = outer;
        throw CompileError(where + ": " + e.what());
    }
    if (compiling_) throw CompileError(path + ": file ends inside a definition");
    reader_ = outer;
}

void CrossCompiler::interpret_word(const std::string& word) {
    const std::string key = upper(word);
    if (compiling_) {
        if (auto it = compile_words_.find(key); it != compile_words_.end()) return it->second();
        if (const std::int32_t* v = layout_constant(key)) return compile_literal(plain(*v));
        if (const Word* w = find(key)) return compile_word(*w);
        if (const auto* p = vm::primitive_by_name(key.c_str()); p && p->number >= vm::first_primitive)
            return image_.comma(token(token_of(p->number)));
        std::vector<Value> number;
        if (!to_number(word, number)) throw CompileError("undefined word " + word);
        for (Value v : number) compile_literal(v);
        return;
    }
    if (auto it = interpret_words_.find(key); it != interpret_words_.end()) return it->second();
    static const char* stack_ops[] = {"DUP", "DROP", "SWAP", "OVER", "ROT", "NIP", "*", "/", "MOD", "AND",
                                      "OR", "XOR", "LSHIFT", "RSHIFT", "NEGATE", "INVERT", "CELLS",
                                      "CELL+", "CHARS", "1+", "1-", "2*", "MAX", "MIN", "ALIGNED"};
    for (const char* op : stack_ops)
        if (key == op) return w_stack(op);
    if (const std::int32_t* v = layout_constant(key)) return push(plain(*v));
    if (const Word* w = find(key)) return execute_at_build_time(*w);
    std::vector<Value> number;
    if (!to_number(word, number)) throw CompileError("undefined word " + word);
    for (Value v : number) push(v);
}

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
    if (i >= end) return false;
    std::uint64_t n = 0;
    for (; i < end; ++i) {
        const int d = digit_value(word[i]);
        if (d >= base) return false;
        n = n * base + d;
    }
    if (negative) n = -n;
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
    if (it.tag != tag) throw CompileError("unbalanced control structure");
    stack_.pop_back();
    return it.v;
}

std::int32_t CrossCompiler::pop_plain() {
    Value v = pop();
    if (v.r != Reloc::none) throw CompileError("a plain number was expected");
    return v.v;
}

void CrossCompiler::execute_at_build_time(const Word& w) {
    const std::int32_t body = body_of(w);
    switch (w.kind) {
        case Kind::constant:
        case Kind::value: return push(image_.fetch(body));
        case Kind::variable:
        case Kind::create:
        case Kind::wordlist: return push(offset(body));
        case Kind::field: return push(add(pop(), image_.fetch(body)));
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
    if (layout_constant(upper(name))) throw CompileError(name + " is a layout constant of the builder");
    WordList& wl = wordlists_[current_];
    if (!wl.names.insert(upper(name)).second) permit_redefinition(name);
    image_.align();
    const std::int32_t nt = image_.here();
    image_.comma(wl.last_nt ? offset(wl.last_nt) : plain(0));
    image_.byte_comma(static_cast<std::uint8_t>(name.size() | flags));
    static_assert(layout::name_link == 0 && layout::name_count == 4 && layout::name_chars == 5);
    for (char ch : name) image_.byte_comma(static_cast<std::uint8_t>(ch));
    image_.align();
    wl.last_nt = nt;
    wl.nts.push_back(nt);
    return nt;
}

void CrossCompiler::code_field(int routine) {
    image_.comma(token(token_of(routine)));
    image_.comma(plain(0));
}

void CrossCompiler::define(const std::string& name, Kind kind, int routine) {
    Word w;
    w.name = name;
    w.kind = kind;
    w.nt = header(name);
    w.xt = offset(image_.here());
    code_field(routine);
    words_.push_back(w);
    by_name_[upper(name)] = words_.size() - 1;
}

const CrossCompiler::Word* CrossCompiler::find(const std::string& key) const {
    auto it = by_name_.find(key);
    return it == by_name_.end() ? nullptr : &words_[it->second];
}

const CrossCompiler::Word& CrossCompiler::require(const std::string& name) {
    const Word* w = find(upper(name));
    if (!w) throw CompileError("undefined word " + name);
    return *w;
}

CrossCompiler::Word& CrossCompiler::latest() {
    if (have_pending_) return pending_;
    if (words_.empty()) throw CompileError("no word defined yet");
    return words_.back();
}

std::int32_t CrossCompiler::body_of(const Word& w) const {
    if (w.xt.r != Reloc::offset) throw CompileError(w.name + " has no body in the image");
    return w.xt.v + 8;
}

void CrossCompiler::reveal() {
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

std::int32_t CrossCompiler::forward(const char* prim) {
    compile_prim(prim);
    const std::int32_t orig = image_.here();
    image_.comma(plain(0));
    return orig;
}

void CrossCompiler::backward(const char* prim, std::int32_t dest) {
    compile_prim(prim);
    image_.comma(plain(dest - image_.here()));
}

void CrossCompiler::resolve(std::int32_t orig, std::int32_t target) { image_.store(orig, plain(target - orig)); }

std::string CrossCompiler::parse_string(char delimiter) { return reader_->parse(delimiter); }

// BRANCH over the characters, then the literals of their address (and length).
void CrossCompiler::compile_string(const std::string& s, bool counted) {
    if (counted && s.size() > 255) throw CompileError("counted string longer than 255 characters");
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
