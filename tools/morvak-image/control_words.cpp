// The words that compile control structures, literals and strings into
// threaded code.
#include "cross_compiler.h"
#include "build_values.h"

#include <cstring>

#include "vm/primitive_names.h"

namespace mkimage {

// These words pair up through tagged items on the build-time stack. An orig is the address of a
// branch's empty offset cell, a dest is an address to branch back to, and pop() with a tag rejects
// wrong nesting.
void CrossCompiler::add_control_words() {
    builtin("LITERAL", State::compile, "( x -- ) LIT x", [this] { compile_literal(pop()); });
    builtin("IF", State::compile, "( -- orig ) ?BRANCH", [this] { push(plain(forward("?BRANCH")), Tag::orig); });
    builtin("AHEAD", State::compile, "( -- orig ) BRANCH", [this] { push(plain(forward("BRANCH")), Tag::orig); });
    builtin("?DUP-IF", State::compile, "( -- orig ) (?DUP-IF)", [this] { push(plain(forward("(?DUP-IF)")), Tag::orig); });
    builtin("THEN", State::compile, "( orig -- ) resolve the branch", [this] { resolve(pop(Tag::orig).v, image_.here()); });
    builtin("ELSE", State::compile, "( orig1 -- orig2 ) BRANCH, resolve orig1", [this] {
        // The old orig comes off before the new one goes on. It is resolved only after BRANCH is
        // laid down, so the false path starts behind that branch: with orig1 at 104 and BRANCH at
        // 112, the target is 120 and cell 104 gets 16.
        const std::int32_t orig = pop(Tag::orig).v;
        push(plain(forward("BRANCH")), Tag::orig);
        resolve(orig, image_.here());
    });
    builtin("BEGIN", State::compile, "( -- dest )", [this] { push(plain(image_.here()), Tag::dest); });
    builtin("UNTIL", State::compile, "( dest -- ) ?BRANCH back", [this] { backward("?BRANCH", pop(Tag::dest).v); });
    builtin("AGAIN", State::compile, "( dest -- ) BRANCH back", [this] { backward("BRANCH", pop(Tag::dest).v); });
    builtin("WHILE", State::compile, "( dest -- orig dest ) ?BRANCH", [this] {
        // The dest is lifted off whole and put back above the new orig, so REPEAT finds the dest
        // first and a further WHILE finds it on top again.
        Item dest = stack_.empty() ? Item{} : stack_.back();
        if (dest.tag != Tag::dest) throw CompileError("WHILE without BEGIN");
        stack_.pop_back();
        push(plain(forward("?BRANCH")), Tag::orig);
        stack_.push_back(dest);
    });
    builtin("REPEAT", State::compile, "( orig dest -- ) BRANCH back, resolve orig", [this] {
        // The backward branch must come first, so that the exit taken by WHILE lands behind it and
        // leaves the loop.
        backward("BRANCH", pop(Tag::dest).v);
        resolve(pop(Tag::orig).v, image_.here());
    });
    builtin("CASE", State::compile, "( -- case-sys )", [this] {
        // Each CASE opens its own list of ENDOF branches, which keeps nested CASEs apart. The 0
        // carries no information; only the tag matters.
        endofs_.emplace_back();
        push(plain(0), Tag::case_sys);
    });
    builtin("OF", State::compile, "( -- of-sys ) OVER = ?BRANCH DROP", [this] {
        // OVER keeps the selector while = consumes the copy. On a match the DROP removes the
        // selector before the branch body; otherwise ?BRANCH jumps past that DROP, and the
        // selector remains for the next OF.
        compile_prim("OVER");
        compile_prim("=");
        push(plain(forward("?BRANCH")), Tag::of_sys);
        compile_prim("DROP");
    });
    builtin("ENDOF", State::compile, "( of-sys -- ) BRANCH to ENDCASE, resolve OF", [this] {
        const std::int32_t of = pop(Tag::of_sys).v;
        if (endofs_.empty()) throw CompileError("ENDOF outside CASE");
        // The forward branch is compiled before OF is resolved, so a failed comparison continues
        // behind it and not on it.
        endofs_.back().push_back(forward("BRANCH"));
        resolve(of, image_.here());
    });
    builtin("ENDCASE", State::compile, "( case-sys -- ) DROP, resolve the ENDOFs", [this] {
        pop(Tag::case_sys);
        // This DROP is for the path where no OF matched. The ENDOF branches are resolved behind
        // it, since their selector is already gone and a second DROP would take a cell from below.
        compile_prim("DROP");
        for (std::int32_t orig : endofs_.back()) resolve(orig, image_.here());
        endofs_.pop_back();
    });
    builtin("RECURSE", State::compile, "( -- ) the xt of the definition being compiled", [this] {
        // The definition being compiled is not in by_name_ until reveal(), so its xt is read from
        // pending_; looking up its name could find an older word.
        if (anonymous_ || !have_pending_) throw CompileError("RECURSE outside a colon definition");
        image_.comma(pending_.xt);
    });
    builtin("EXIT", State::compile, "( -- ) the primitive EXIT", [this] { compile_prim("EXIT"); });
    builtin("[']", State::compile, "( \"name\" -- ) LIT xt", [this] {
        const std::string name = upper(next_name("[']"));
        auto xt = xt_of(name);
        if (!xt) throw CompileError("undefined word " + name);
        compile_literal(*xt);
    });
    builtin("[CHAR]", State::compile, "( \"c\" -- ) LIT char", [this] {
        const std::string name = next_name("[CHAR]");
        // Just the first character counts. The cast keeps codes above 127 positive, so byte 0xE9
        // gives 233 and not -23.
        compile_literal(plain(static_cast<unsigned char>(name[0])));
    });
    // An immediate word's xt is compiled, for any other word code that
    // compiles its xt when the definition runs.
    builtin("POSTPONE", State::compile, "( \"name\" -- ) xt, or LIT xt and the target's COMPILE,", [this] {
        const std::string name = upper(next_name("POSTPONE"));
        const Word* w = find(name);
        auto xt = xt_of(name);
        if (!xt) throw CompileError("undefined word " + name);
        // A name that xt_of() resolves but find() does not know counts as not immediate.
        if (w && w->immediate) {
            image_.comma(*xt);
        } else {
            compile_literal(*xt);
            compile_target("COMPILE,");
        }
    });
}

// Loops: entry, body, loop end, UNLOOP. LEAVE and the skipping branch of the
// conditional entries go to the UNLOOP, so the loop parameters always go.
void CrossCompiler::add_loop_words() {
    // conditional marks entry primitives that are followed by a branch offset, because they can
    // skip the loop altogether.
    struct LoopEntry { const char* word; const char* prim; bool conditional; };
    static const LoopEntry entries[] = {
        {"DO", "(DO)", false},        {"?DO", "(?DO)", true},          {"+DO", "(?DO-UP)", true},
        {"U+DO", "(?DO-UP-U)", true}, {"-DO", "(?DO-DOWN)", true},     {"U-DO", "(?DO-DOWN-U)", true},
        {"FOR", "(FOR)", false},
    };
    for (const auto& e : entries)
        builtin(e.word, State::compile, "( -- do-sys ) its entry primitive", [this, e] { begin_loop(e.prim, e.conditional); });
    static const std::pair<const char*, const char*> ends[] = {
        {"LOOP", "(LOOP)"}, {"+LOOP", "(+LOOP)"}, {"-LOOP", "(LOOP-DOWN)"}, {"NEXT", "(NEXT)"}};
    // The init capture copies prim because a structured binding cannot be captured directly before
    // C++20.
    for (const auto& [word, prim] : ends)
        builtin(word, State::compile, "( do-sys -- ) its loop primitive, UNLOOP", [this, prim = prim] { end_loop(prim); });
    builtin("LEAVE", State::compile, "( -- ) BRANCH to the loop's UNLOOP", [this] {
        if (leaves_.empty()) throw CompileError("LEAVE outside a loop");
        leaves_.back().push_back(forward("BRANCH"));
    });
}

// Opens a list of branches for this loop, kept apart from those of outer loops. A conditional
// entry's offset cell joins it, so end_loop() resolves it just like a LEAVE.
void CrossCompiler::begin_loop(const char* entry, bool conditional) {
    leaves_.emplace_back();
    if (conditional) leaves_.back().push_back(forward(entry));
    else compile_prim(entry);
    // The address is taken after the entry primitive and its offset, so each pass repeats the body
    // without setting up the loop again.
    push(plain(image_.here()), Tag::do_sys);
}

// The address of UNLOOP is noted before it is compiled, so the collected branches land on it. With
// the body at 112 and (LOOP) at 140, the offset cell at 144 gets -32, UNLOOP is at 148, and a
// LEAVE cell at 124 gets 24.
void CrossCompiler::end_loop(const char* prim) {
    backward(prim, pop(Tag::do_sys).v);
    const std::int32_t unloop = image_.here();
    compile_prim("UNLOOP");
    for (std::int32_t orig : leaves_.back()) resolve(orig, unloop);
    leaves_.pop_back();
}

void CrossCompiler::add_string_words() {
    builtin("S\"", State::compile, "( \"ccc<quote>\" -- ) the string's address and length",
        [this] { compile_string(parse_string('"'), false); });
    builtin("S\\\"", State::compile, "( \"ccc<quote>\" -- ) S\" with the escapes \\a \\b \\e \\f \\l \\m \\n \\q \\r \\t \\v \\z \\\" \\\\ \\xHH",
        [this] { compile_escaped_string(); });
    // compile_target() needs TYPE to be defined already in the source being built, and throws if
    // it is not.
    builtin(".\"", State::compile, "( \"ccc<quote>\" -- ) the string and the target's TYPE", [this] {
        compile_string(parse_string('"'), false);
        compile_target("TYPE");
    });
    builtin("C\"", State::compile, "( \"ccc<quote>\" -- ) the address of a counted string",
        [this] { compile_string(parse_string('"'), true); });
    builtin("ABORT\"", State::compile, "( \"ccc<quote>\" -- ) the string and the target's (abort\")", [this] {
        compile_string(parse_string('"'), false);
        compile_target("(abort\")");
    });
}

// S\" with the escapes of the standard: \a \b \e \f \l \m \n \q \r \t \v \z \" \\ \xHH.
void CrossCompiler::compile_escaped_string() {
    // The two tables run in parallel: q has index 6, which is the quote in meanings. \m is handled
    // apart because it yields two characters.
    static const char letters[] = "abeflnqrtvz";
    static const char meanings[] = "\a\b\x1b\f\n\n\"\r\t\v";  // and \z, the 0 at the end
    // Yields 0 at the end of the input and for a character that is no hex digit.
    auto hex = [&]() {
        char h = 0;
        if (!reader_->next_char(h)) return 0;
        const int d = digit_value(h);
        return d < 16 ? d : 0;
    };
    std::string s;
    char c;
    // An escaped quote does not end the string, since the read after the backslash takes it before
    // this test sees it.
    while (reader_->next_char(c) && c != '"') {
        if (c != '\\' || !reader_->next_char(c)) {
            s += c;
        } else if (c == 'm') {
            s += "\r\n";
        } else if (c == 'x') {
            // The high digit is read in its own statement because the operands of + have no fixed
            // order of evaluation. \x4A gives 4 * 16 + 10 = 74.
            const int hi = hex();
            s += static_cast<char>(hi * 16 + hex());
        } else if (const char* at = c ? std::strchr(letters, c) : nullptr) {
            // Testing c first keeps out a zero byte, for which strchr() would return the
            // terminator of letters, an index beyond meanings.
            s += meanings[at - letters];
        } else {
            s += c;
        }
    }
    compile_string(s, false);
}

}  // namespace mkimage
