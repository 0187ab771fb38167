#include "cross_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "vm/primitive_names.h"

namespace mkimage {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

Value add(Value a, Value b) {
    if (a.r == Reloc::offset && b.r == Reloc::none) return offset(a.v + b.v);
    if (a.r == Reloc::none && b.r == Reloc::offset) return offset(a.v + b.v);
    if (a.r == Reloc::none && b.r == Reloc::none) return plain(a.v + b.v);
    throw CompileError("cannot add two addresses or tokens");
}

Value subtract(Value a, Value b) {
    if (a.r == Reloc::offset && b.r == Reloc::offset) return plain(a.v - b.v);
    if (a.r == Reloc::offset && b.r == Reloc::none) return offset(a.v - b.v);
    if (a.r == Reloc::none && b.r == Reloc::none) return plain(a.v - b.v);
    throw CompileError("cannot subtract these addresses or tokens");
}

}  // namespace

CrossCompiler::CrossCompiler(TargetImage& image) : image_(image) {
    wordlists_.push_back({"FORTH", -1, 0, 0, {}});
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
        {"DICTIONARY-SIZE", dictionary_size}, {"DATA-STACK-SIZE", data_stack_size},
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
        if (const Word* w = find(key)) return compile_word(*w);
        if (const auto* p = vm::primitive_by_name(key.c_str()); p && p->number >= 8)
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
    if (name.size() > length_mask) throw CompileError("name longer than 31 characters: " + name);
    WordList& wl = wordlists_[current_];
    image_.align();
    const std::int32_t nt = image_.here();
    image_.comma(wl.last_nt ? offset(wl.last_nt) : plain(0));
    image_.byte_comma(static_cast<std::uint8_t>(name.size() | flags));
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
    image_.store_byte(w.nt + 4, image_.fetch_byte(w.nt + 4) | flag_immediate);
}

void CrossCompiler::w_compile_only() {
    Word& w = latest();
    image_.store_byte(w.nt + 4, image_.fetch_byte(w.nt + 4) | flag_compile_only);
}

void CrossCompiler::w_constant() {
    Value v = pop();
    define(next_name("CONSTANT"), Kind::constant, docon);
    image_.comma(v);
}

void CrossCompiler::w_value() {
    Value v = pop();
    define(next_name("VALUE"), Kind::value, docon);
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
    } else if (const auto* p = vm::primitive_by_name(old.c_str()); p && p->number >= 8) {
        w.xt = token(token_of(p->number));
    } else {
        throw CompileError("undefined word " + old);
    }
    w.name = name;
    w.kind = Kind::alias;
    w.nt = header(name, flag_alias | (w.immediate ? flag_immediate : 0));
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
    image_.comma(plain(0));
    image_.comma(plain(bits));
    image_.comma(plain(0));
    image_.comma(offset(words_.back().nt));
    image_.allot(4 << bits);
    if (wordlists_[0].wid < 0) {
        wordlists_[0].wid = wid;
        wordlists_[0].bits = bits;
        wordlists_[0].name = upper(name);
    } else {
        wordlists_.push_back({upper(name), wid, bits, 0, {}});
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
        w.nt = header(w.name, flag_alias);
        image_.comma(w.xt);
        words_.push_back(w);
        by_name_[upper(w.name)] = words_.size() - 1;
    }
}

void CrossCompiler::w_here_variable() {
    here_variable_ = upper(next_name("HERE-VARIABLE"));
    if (require(here_variable_).kind != Kind::variable) throw CompileError(here_variable_ + " is no variable");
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
    if (const auto* p = vm::primitive_by_name(name.c_str()); p && p->number >= 8)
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
        image_.store(xt, token(reloc_does_pair));
        image_.store(xt + 4, Value{image_.here() + 8, Reloc::does_code});
        compiling_ = true;
        anonymous_ = true;
        push(plain(0), Tag::colon_sys);
    }
    // The does mark: the double-indirect engine recognises does-code by it.
    image_.comma(token(reloc_does_mark));
    image_.comma(plain(0));
}

// ---------------------------------------------------------------- control structures

void CrossCompiler::c_literal() { compile_literal(pop()); }
void CrossCompiler::c_if() { push(plain(forward("?BRANCH")), Tag::orig); }
void CrossCompiler::c_ahead() { push(plain(forward("BRANCH")), Tag::orig); }
void CrossCompiler::c_qdup_if() { push(plain(forward("(?DUP-IF)")), Tag::orig); }
void CrossCompiler::c_then() { resolve(pop(Tag::orig).v, image_.here()); }
void CrossCompiler::c_else() {
    const std::int32_t orig = pop(Tag::orig).v;
    push(plain(forward("BRANCH")), Tag::orig);
    resolve(orig, image_.here());
}
void CrossCompiler::c_begin() { push(plain(image_.here()), Tag::dest); }
void CrossCompiler::c_until() { backward("?BRANCH", pop(Tag::dest).v); }
void CrossCompiler::c_again() { backward("BRANCH", pop(Tag::dest).v); }
void CrossCompiler::c_while() {
    Item dest = stack_.empty() ? Item{} : stack_.back();
    if (dest.tag != Tag::dest) throw CompileError("WHILE without BEGIN");
    stack_.pop_back();
    push(plain(forward("?BRANCH")), Tag::orig);
    stack_.push_back(dest);
}
void CrossCompiler::c_repeat() {
    c_again();
    c_then();
}

// Loops: entry, body, loop end, UNLOOP. LEAVE and the skipping branch of the
// conditional entries go to the UNLOOP, so the loop parameters always go.
void CrossCompiler::begin_loop(const char* entry, bool conditional) {
    leaves_.emplace_back();
    if (conditional) leaves_.back().push_back(forward(entry));
    else compile_prim(entry);
    push(plain(image_.here()), Tag::do_sys);
}

void CrossCompiler::end_loop(const char* prim) {
    backward(prim, pop(Tag::do_sys).v);
    const std::int32_t unloop = image_.here();
    compile_prim("UNLOOP");
    for (std::int32_t orig : leaves_.back()) resolve(orig, unloop);
    leaves_.pop_back();
}

void CrossCompiler::c_leave() {
    if (leaves_.empty()) throw CompileError("LEAVE outside a loop");
    leaves_.back().push_back(forward("BRANCH"));
}

void CrossCompiler::c_case() {
    endofs_.emplace_back();
    push(plain(0), Tag::case_sys);
}
void CrossCompiler::c_of() {
    compile_prim("OVER");
    compile_prim("=");
    push(plain(forward("?BRANCH")), Tag::of_sys);
    compile_prim("DROP");
}
void CrossCompiler::c_endof() {
    const std::int32_t of = pop(Tag::of_sys).v;
    if (endofs_.empty()) throw CompileError("ENDOF outside CASE");
    endofs_.back().push_back(forward("BRANCH"));
    resolve(of, image_.here());
}
void CrossCompiler::c_endcase() {
    pop(Tag::case_sys);
    compile_prim("DROP");
    for (std::int32_t orig : endofs_.back()) resolve(orig, image_.here());
    endofs_.pop_back();
}

void CrossCompiler::c_recurse() {
    if (anonymous_ || !have_pending_) throw CompileError("RECURSE outside a colon definition");
    image_.comma(pending_.xt);
}
void CrossCompiler::c_exit() { compile_prim("EXIT"); }

void CrossCompiler::c_bracket_tick() {
    w_tick();
    compile_literal(pop());
}
void CrossCompiler::c_bracket_char() {
    const std::string name = next_name("[CHAR]");
    compile_literal(plain(static_cast<unsigned char>(name[0])));
}
void CrossCompiler::c_s_quote() { compile_string(parse_string('"'), false); }
// S\" with the escapes of the standard: \a \b \e \f \l \m \n \q \r \t \v \z \" \\ \xHH.
void CrossCompiler::c_s_backslash_quote() {
    std::string s;
    char c;
    auto hex = [&]() {
        char h = 0;
        if (!reader_->next_char(h)) return 0;
        const int d = digit_value(h);
        return d < 16 ? d : 0;
    };
    while (reader_->next_char(c) && c != '"') {
        if (c != '\\' || !reader_->next_char(c)) {
            s += c;
            continue;
        }
        switch (c) {
            case 'a': s += '\a'; break;
            case 'b': s += '\b'; break;
            case 'e': s += '\x1b'; break;
            case 'f': s += '\f'; break;
            case 'l': s += '\n'; break;
            case 'm': s += "\r\n"; break;
            case 'n': s += '\n'; break;
            case 'q': s += '"'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'v': s += '\v'; break;
            case 'z': s += '\0'; break;
            case 'x': {
                const int hi = hex();
                s += static_cast<char>(hi * 16 + hex());
                break;
            }
            default: s += c;
        }
    }
    compile_string(s, false);
}

void CrossCompiler::c_dot_quote() {
    compile_string(parse_string('"'), false);
    compile_target("TYPE");
}
void CrossCompiler::c_c_quote() { compile_string(parse_string('"'), true); }
void CrossCompiler::c_abort_quote() {
    compile_string(parse_string('"'), false);
    compile_target("(abort\")");
}

// POSTPONE compiles an immediate word's xt, and for any other word code that
// compiles its xt when the definition runs.
void CrossCompiler::c_postpone() {
    const std::string name = upper(next_name("POSTPONE"));
    Value xt;
    bool immediate = false;
    if (const Word* w = find(name)) {
        xt = w->xt;
        immediate = w->immediate;
    } else if (const auto* p = vm::primitive_by_name(name.c_str()); p && p->number >= 8) {
        xt = token(token_of(p->number));
    } else {
        throw CompileError("undefined word " + name);
    }
    if (immediate) {
        image_.comma(xt);
    } else {
        compile_literal(xt);
        compile_target("COMPILE,");
    }
}

// ---------------------------------------------------------------- the end

void CrossCompiler::finish() {
    if (compiling_) throw CompileError("the source ends inside a definition");
    for (WordList& wl : wordlists_) {
        if (wl.wid < 0) continue;
        if (wl.last_nt) image_.store(wl.wid, offset(wl.last_nt));
        image_.align();
        for (std::int32_t nt : wl.nts) {
            const std::uint8_t count = image_.fetch_byte(nt + 4) & length_mask;
            std::string name;
            for (int i = 0; i < count; ++i) name += static_cast<char>(image_.fetch_byte(nt + 5 + i));
            const std::int32_t bucket = wl.wid + 16 + 4 * string_hash(name.data(), count, wl.bits);
            const std::int32_t node = image_.here();
            image_.comma(image_.fetch(bucket));
            image_.comma(offset(nt));
            image_.store(bucket, offset(node));
        }
    }
    if (!here_variable_.empty()) {
        image_.align(8);
        image_.store(body_of(require(here_variable_)), offset(image_.here()));
    }
    image_.align(8);
    const std::int32_t size = image_.here();
    static const std::int32_t defaults[8] = {0, 0, 0, 0, 16384, 8192, 16384, 16384};
    std::int32_t dict = size_given_[dictionary_size] ? sizes_[dictionary_size].v : size + 65536;
    if (dict < size) {
        warnings_.push_back("dictionary size raised to the image size");
        dict = size;
    }
    image_.set_header(image_size, plain(size));
    image_.set_header(dictionary_size, plain(dict));
    for (int cell = data_stack_size; cell <= locals_stack_size; ++cell)
        image_.set_header(cell, plain(size_given_[cell] ? sizes_[cell].v : defaults[cell]));
    if (boot_name_.empty()) throw CompileError("no BOOT-ENTRY given");
    auto entry = [&](const std::string& name) {
        const Word& w = require(name);
        if (w.kind != Kind::colon) throw CompileError(name + " is not a colon definition");
        return offset(body_of(w));
    };
    image_.set_header(boot_entry, entry(boot_name_));
    if (throw_name_.empty()) warnings_.push_back("no THROW-ENTRY given; signals restart the boot code");
    image_.set_header(throw_entry, entry(throw_name_.empty() ? boot_name_ : throw_name_));
}

}  // namespace mkimage
