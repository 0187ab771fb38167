// The cross-compiler: reads the Forth-like source language of docs/image-source.md
// and lays down threaded code, name headers and data in a TargetImage. It never
// runs target code; words it knows itself (defining words, control structures,
// literals, directives) act at build time, every other word is compiled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "source_reader.h"
#include "target_image.h"

namespace mkimage {

struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CrossCompiler {
public:
    explicit CrossCompiler(TargetImage& image);

    // Compiles one source file; throws CompileError with FILE:LINE:COLUMN.
    void compile_file(const std::string& path);
    // Lays down the hash tables, sets the entries and the sizes. Throws on error.
    void finish();

    // Warnings collected on the way (printed by the caller).
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    enum class Kind { colon, constant, value, variable, create, defer, user, field, alias, wordlist };
    struct Word {
        std::string name;
        std::int32_t nt = 0;
        Value xt;
        Kind kind = Kind::colon;
        bool immediate = false;
    };
    struct WordList {
        std::string name;
        std::int32_t wid = -1;  // address of its structure in the image, -1 if none
        int bits = 0;
        std::int32_t last_nt = 0;
        std::vector<std::int32_t> nts;  // oldest first
        std::set<std::string> names;    // upper case
    };
    // Items of the build-time stack; control-flow items carry a tag.
    enum class Tag { data, orig, dest, do_sys, case_sys, of_sys, colon_sys };
    struct Item {
        Value v;
        Tag tag = Tag::data;
    };
    using Builtin = std::function<void()>;

    // The outer interpreter.
    void interpret_word(const std::string& word);
    void execute_at_build_time(const Word& w);
    void compile_word(const Word& w);
    bool to_number(const std::string& word, std::vector<Value>& out) const;
    std::string next_name(const char* what);

    // The build-time stack.
    void push(Value v, Tag tag = Tag::data) { stack_.push_back({v, tag}); }
    Value pop(Tag tag = Tag::data);
    std::int32_t pop_plain();

    // Dictionary.
    std::int32_t header(const std::string& name, std::uint8_t flags = 0);
    void code_field(int routine);
    void set_flag(const Word& w, std::uint8_t flag);
    void define(const std::string& name, Kind kind, int routine);
    void reveal();
    const Word* find(const std::string& name) const;
    const Word& require(const std::string& name);
    Word& latest();
    std::int32_t body_of(const Word& w) const;

    // Threaded code.
    void compile_prim(const char* name);
    void compile_target(const char* name);
    void compile_literal(Value v);
    std::int32_t forward(const char* prim);
    void backward(const char* prim, std::int32_t dest);
    void resolve(std::int32_t orig, std::int32_t target);
    void compile_string(const std::string& s, bool counted);
    void begin_loop(const char* entry, bool conditional);
    void end_loop(const char* prim);
    std::string parse_string(char delimiter);

    void register_builtins();
    // Build-time words, one per source word (see register_builtins).
    void w_colon();
    void w_semicolon();
    void w_immediate();
    void w_compile_only();
    void w_constant();
    void w_value();
    void w_variable();
    void w_2variable();
    void w_create();
    void w_buffer();
    void w_defer();
    void w_user();
    void w_field();
    void w_synonym();
    void w_hashed_wordlist();
    void w_build_current();
    void w_primitive_headers();
    void w_here_variable();
    void w_redefine();
    void permit_redefinition(const std::string& name);
    void w_boot_entry();
    void w_throw_entry();
    void w_size(int cell);
    void w_comma();
    void w_c_comma();
    void w_allot();
    void w_align();
    void w_here();
    void w_tick();
    void w_is();
    void w_to();
    void w_fetch();
    void w_store();
    void w_c_fetch();
    void w_c_store();
    void w_decimal() { base_ = 10; }
    void w_hex() { base_ = 16; }
    void w_backslash() { reader_->skip_line(); }
    void w_paren() { reader_->parse(')', false); }
    void w_dot_paren();
    void w_left_bracket() { compiling_ = false; }
    void w_right_bracket() { compiling_ = true; }
    void w_does();
    void w_binary(std::int32_t (*op)(std::int32_t, std::int32_t));
    void w_add();
    void w_sub();
    void w_stack(const char* op);
    // Compile-time only.
    void c_literal();
    void c_if();
    void c_else();
    void c_then();
    void c_ahead();
    void c_qdup_if();
    void c_begin();
    void c_until();
    void c_again();
    void c_while();
    void c_repeat();
    void c_leave();
    void c_case();
    void c_of();
    void c_endof();
    void c_endcase();
    void c_recurse();
    void c_exit();
    void c_bracket_tick();
    void c_bracket_char();
    void c_s_quote();
    void c_s_backslash_quote();
    void c_dot_quote();
    void c_c_quote();
    void c_abort_quote();
    void c_postpone();

    TargetImage& image_;
    SourceReader* reader_ = nullptr;
    std::vector<Item> stack_;
    bool compiling_ = false;
    int base_ = 10;
    std::vector<Word> words_;
    std::unordered_map<std::string, std::size_t> by_name_;  // upper-case name -> newest word
    std::vector<WordList> wordlists_;
    std::size_t current_ = 0;
    Word pending_;            // the colon definition being compiled (revealed by ;)
    bool have_pending_ = false;
    bool anonymous_ = false;  // compiling does-code after an interpreted DOES>
    std::vector<std::vector<std::int32_t>> leaves_;
    std::vector<std::vector<std::int32_t>> endofs_;
    std::map<std::string, Builtin> interpret_words_;
    std::map<std::string, Builtin> compile_words_;
    std::string boot_name_, throw_name_;
    std::string here_variable_;
    std::set<std::string> redefinitions_;  // upper-case names REDEFINE allows once
    Value sizes_[8];
    bool size_given_[8] = {};
    std::vector<std::string> warnings_;
};

}  // namespace mkimage
