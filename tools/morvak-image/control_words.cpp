// The words that compile control structures, literals and strings into
// threaded code.
#include "cross_compiler.h"
#include "build_values.h"

#include "vm/primitive_names.h"

namespace mkimage {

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
    } else if (const auto* p = vm::primitive_by_name(name.c_str()); p && p->number >= vm::first_primitive) {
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

}  // namespace mkimage
