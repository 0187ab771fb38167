// The build-time words that work on the image and on the build-time stack,
// and the words of the source text itself (comments, the number base, states).
#include "cross_compiler.h"
#include "build_values.h"

#include <algorithm>
#include <cstdio>

#include "vm/primitive_names.h"

namespace mkimage {

namespace {

// Takes the offset out of a value that is marked as an image address. A plain number or a token is
// refused, so `100 @` stops the build instead of reading image byte 100.
std::int32_t address_of(Value v) {
    if (v.r != Reloc::offset) throw CompileError("an image address was expected");
    return v.v;
}

}  // namespace

// A word that stores a cell hands the popped value on whole, so the kind in its r field goes with
// the number and an address can still be told from data. Bytes and counts come through
// pop_plain().
void CrossCompiler::add_image_words() {
    builtin(",", State::interpret, "( x -- ) align, then store x in the next cell", [this] {
        image_.align();
        image_.comma(pop());
    });
    // The cast keeps the low eight bits, so 300 C, stores 44.
    builtin("C,", State::interpret, "( char -- ) store a byte", [this] { image_.byte_comma(static_cast<std::uint8_t>(pop_plain())); });
    builtin("ALLOT", State::interpret, "( n -- ) n zero bytes, or give n back", [this] { image_.allot(pop_plain()); });
    builtin("ALIGN", State::interpret, "( -- ) pad to a cell", [this] { image_.align(); });
    builtin("HERE", State::interpret, "( -- addr ) the next free image address", [this] { push(offset(image_.here())); });
    builtin("@", State::interpret, "( addr -- x ) fetch from the image", [this] { push(image_.fetch(address_of(pop()))); });
    // The address is on top and has to come off first. Two pop() calls among the arguments of one
    // store() would run in an order that C++ leaves open.
    builtin("!", State::interpret, "( x addr -- ) store into the image", [this] {
        const std::int32_t a = address_of(pop());
        image_.store(a, pop());
    });
    builtin("C@", State::interpret, "( addr -- char ) fetch a byte", [this] { push(plain(image_.fetch_byte(address_of(pop())))); });
    builtin("C!", State::interpret, "( char addr -- ) store a byte", [this] {
        const std::int32_t a = address_of(pop());
        image_.store_byte(a, static_cast<std::uint8_t>(pop_plain()));
    });
    // The name is put in upper case before the lookup, and an unknown one ends the build with an
    // error.
    builtin("'", State::interpret, "( \"name\" -- xt ) a word's xt (an image address, or a primitive token)", [this] {
        const std::string name = upper(next_name("'"));
        auto xt = xt_of(name);
        if (!xt) throw CompileError("undefined word " + name);
        push(*xt);
    });
    builtin("IS", State::both, "( xt \"name\" -- ) store into a deferred word (in a definition: LIT body !)",
        [this] { store_into_body("IS", Kind::defer, "a deferred word"); });
    builtin("TO", State::both, "( x \"name\" -- ) store into a value (in a definition: LIT body !)",
        [this] { store_into_body("TO", Kind::value, "a value"); });
    builtin("ORIGIN", State::interpret, "( -- addr ) the image address 0, the header", [this] { push(offset(0)); });
    builtin("NULL-ADDRESS", State::interpret, "( -- x ) a value that the loader turns into 0", [this] { push(token(reloc_null)); });
    builtin("ROUTINE", State::interpret, "( k -- x ) the code-field value of routine k (0 docol ... 6 dodoes)", [this] {
        const std::int32_t k = pop_plain();
        if (k < 0 || k >= vm::routine_count) throw CompileError("no code-field routine " + std::to_string(k));
        push(token(token_of(k)));
    });
    // The character goes through unsigned char, so a byte such as 0xE9 gives 233 and not -23. CHAR
    // ABC gives 65.
    builtin("CHAR", State::interpret, "( \"c\" -- char ) the first character of the next word",
        [this] { push(plain(static_cast<unsigned char>(next_name("CHAR")[0]))); });
}

// A target word's xt, or a primitive's token; none for other names.
std::optional<Value> CrossCompiler::xt_of(const std::string& key) const {
    // Target words are looked up first, so a definition in the source hides a primitive of the
    // same name.
    if (const Word* w = find(key)) return w->xt;
    // A table entry numbered below first_primitive counts as not found here.
    if (const auto* p = vm::primitive_by_name(key.c_str()); p && p->number >= vm::first_primitive)
        return token(token_of(p->number));
    return std::nullopt;
}

// IS and TO: the body of a word of that kind gets the value now, or, inside a
// definition, when the definition runs.
void CrossCompiler::store_into_body(const char* what, Kind kind, const char* kind_name) {
    const Word& w = require(next_name(what));
    // The kind is checked before the stack or the image is touched, since body_of() is to be used
    // here only on a word whose body holds the value.
    if (w.kind != kind) throw CompileError(w.name + " is not " + kind_name);
    if (compiling_) {
        // x is not popped in this branch: it will be on the running program's stack. Only the
        // body's address is known now, and it is compiled as an image address, not as a plain
        // number.
        compile_literal(offset(body_of(w)));
        compile_prim("!");
    } else {
        image_.store(body_of(w), pop());
    }
}

// The helpers need and nth are locals, so the lambdas that use them copy them with [=]; a
// reference would dangle once this method has returned.
void CrossCompiler::add_stack_words() {
    auto need = [this](std::size_t n) {
        if (stack_.size() < n) throw CompileError("build-time stack underflow");
    };
    // Counts from the top: with three items, nth(0) is index 2. Call need() first, because on a
    // stack that is too short the unsigned index wraps round.
    auto nth = [this](std::size_t i) -> Item& { return stack_[stack_.size() - 1 - i]; };
    builtin("DUP", State::interpret, "( x -- x x )", [=, this] { need(1); stack_.push_back(nth(0)); });
    builtin("DROP", State::interpret, "( x -- )", [this] { pop(); });
    builtin("SWAP", State::interpret, "( x1 x2 -- x2 x1 )", [=] { need(2); std::swap(nth(0), nth(1)); });
    builtin("OVER", State::interpret, "( x1 x2 -- x1 x2 x1 )", [=, this] { need(2); stack_.push_back(nth(1)); });
    // x must be a copy, because erase() moves the items above it down. From 1 2 3, the erase
    // leaves 2 3 and the push gives 2 3 1.
    builtin("ROT", State::interpret, "( x1 x2 x3 -- x2 x3 x1 )", [=, this] {
        need(3);
        Item x = nth(2);
        stack_.erase(stack_.end() - 3);
        stack_.push_back(x);
    });
    builtin("NIP", State::interpret, "( x1 x2 -- x2 )", [=, this] { need(2); stack_.erase(stack_.end() - 2); });
    // Addresses stay addresses through + - CELL+ 1+ 1- ALIGNED.
    builtin("+", State::interpret, "( x1 x2 -- x3 ) an address plus a number stays an address", [this] { push(add(pop(), pop())); });
    // b is on top and is popped first, so 10 3 - gives 7.
    builtin("-", State::interpret, "( x1 x2 -- x3 ) two addresses give a number", [this] {
        Value b = pop();
        push(subtract(pop(), b));
    });
    // A cell is 4 bytes. 1- adds -1, so one lambda around add() serves all three words.
    static const std::pair<const char*, std::int32_t> steps[] = {{"CELL+", 4}, {"1+", 1}, {"1-", -1}};
    for (const auto& [word, n] : steps)
        builtin(word, State::interpret, "( x1 -- x2 )", [this, n = n] { push(add(pop(), plain(n))); });
    // A character takes one byte, so a count of characters is already a size in bytes.
    builtin("CHARS", State::interpret, "( n -- n )", [] {});
    // Only the number changes and the kind stays in v. 5 becomes 8, and 8 stays 8.
    builtin("ALIGNED", State::interpret, "( x1 -- x2 ) rounded up to a cell", [this] {
        Value v = pop();
        v.v = (v.v + 3) & ~3;
        push(v);
    });
    using Unary = std::int32_t (*)(std::int32_t);
    // These take and give plain numbers, unlike the steps above. 3 CELLS gives 12.
    static const std::pair<const char*, Unary> unary[] = {
        {"NEGATE", [](std::int32_t b) { return -b; }},
        {"INVERT", [](std::int32_t b) { return ~b; }},
        {"CELLS", [](std::int32_t b) { return b * 4; }},
        {"2*", [](std::int32_t b) { return b * 2; }},
    };
    for (const auto& [word, op] : unary)
        builtin(word, State::interpret, "( n1 -- n2 )", [this, op = op] { push(plain(op(pop_plain()))); });
    using Binary = std::int32_t (*)(std::int32_t, std::int32_t);
    struct BinaryOp {
        const char* word;
        Binary op;
        bool divides;  // refuses a divisor of 0
    };
    // The shifts go through unsigned, so RSHIFT brings in zeros: -1 28 RSHIFT gives 15. The mask
    // keeps the count below 32, as C++ requires, so 1 33 LSHIFT gives 2. Division rounds toward
    // zero: -7 2 / gives -3, and MOD gives -1.
    static const BinaryOp binary[] = {
        {"*", [](std::int32_t a, std::int32_t b) { return a * b; }, false},
        {"/", [](std::int32_t a, std::int32_t b) { return a / b; }, true},
        {"MOD", [](std::int32_t a, std::int32_t b) { return a % b; }, true},
        {"AND", [](std::int32_t a, std::int32_t b) { return a & b; }, false},
        {"OR", [](std::int32_t a, std::int32_t b) { return a | b; }, false},
        {"XOR", [](std::int32_t a, std::int32_t b) { return a ^ b; }, false},
        {"LSHIFT", [](std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (b & 31)); }, false},
        {"RSHIFT", [](std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) >> (b & 31)); }, false},
        {"MAX", [](std::int32_t a, std::int32_t b) { return std::max(a, b); }, false},
        {"MIN", [](std::int32_t a, std::int32_t b) { return std::min(a, b); }, false},
    };
    for (const BinaryOp& b : binary)
        builtin(b.word, State::interpret, "( n1 n2 -- n3 )", [this, b] {
            // The right operand is on top: 7 2 / has y = 2 and x = 7, and gives 3.
            const std::int32_t y = pop_plain();
            const std::int32_t x = pop_plain();
            if (b.divides && y == 0) throw CompileError("division by zero");
            push(plain(b.op(x, y)));
        });
}

void CrossCompiler::add_source_words() {
    builtin("DECIMAL", State::interpret, "( -- ) numbers in base 10", [this] { base_ = 10; });
    builtin("HEX", State::interpret, "( -- ) numbers in base 16", [this] { base_ = 16; });
    // ] acts while interpreting and [ while compiling, so a definition can leave compilation for a
    // build-time calculation and then return to it.
    builtin("]", State::interpret, "( -- ) switch to compilation state", [this] { compiling_ = true; });
    builtin("[", State::compile, "( -- ) switch to interpretation state", [this] { compiling_ = false; });
    builtin("\\", State::both, "( \"ccc<eol>\" -- ) a comment to the end of the line", [this] { reader_->skip_line(); });
    // Line ends do not stop this parse, so a comment may span lines; without a closing parenthesis
    // it runs to the end of the text.
    builtin("(", State::both, "( \"ccc<paren>\" -- ) a comment", [this] { reader_->parse(')', false); });
    // Printed through "%s", so that a % in the source text is not taken as a format.
    builtin(".(", State::interpret, "( \"ccc<paren>\" -- ) print the text at build time",
        [this] { std::fprintf(stderr, "%s", reader_->parse(')', false).c_str()); });
}

}  // namespace mkimage
