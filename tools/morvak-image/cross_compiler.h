// The cross-compiler: reads the Forth-like source language of docs/image-source.md
// and lays down threaded code, name headers and data in a TargetImage. It never
// runs target code; words it knows itself (defining words, control structures,
// literals, directives) act at build time, every other word is compiled.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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

    // The builder's own words: where they act and what they do.
    enum class State { interpret, compile, both };
    struct BuiltinInfo {
        std::string name;
        State state;
        std::string effect;
    };
    const std::vector<BuiltinInfo>& builtins() const { return builtin_infos_; }

private:
    enum class Kind { colon, constant, value, variable, create, buffer, defer, user, field, alias, wordlist };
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

    // Build-time words of the builder itself, each registered beside its body
    // by the group it belongs to.
    void builtin(const char* name, State state, const char* effect, Builtin run);
    void add_defining_words();   // defining_words.cpp
    void add_wordlist_words();   // defining_words.cpp
    void add_directives();       // defining_words.cpp
    void add_visibility_words(); // visibility_words.cpp
    void add_image_words();      // image_words.cpp
    void add_stack_words();      // image_words.cpp
    void add_source_words();     // image_words.cpp
    void add_control_words();    // control_words.cpp
    void add_loop_words();       // control_words.cpp
    void add_string_words();     // control_words.cpp

    // Helpers of the builtins.
    void define_alias(const std::string& name, Word w);
    void permit_redefinition(const std::string& name);
    bool name_taken(const std::string& key) const;
    std::size_t partner_list() const;
    void relink_headers();
    std::optional<Value> xt_of(const std::string& key) const;
    void store_into_body(const char* what, Kind kind, const char* kind_name);
    void does();
    void compile_escaped_string();
    std::string parse_string(char delimiter);

    TargetImage& image_;
    SourceReader* reader_ = nullptr;
    std::vector<Item> stack_;
    bool compiling_ = false;
    int base_ = 10;
    std::vector<Word> words_;
    std::unordered_map<std::string, std::size_t> by_name_;  // upper-case name -> newest word
    std::vector<WordList> wordlists_;
    std::size_t current_ = 0;
    // The word list of the internal definitions (0: none declared yet), and
    // the list that was current before INTERNAL, to which PUBLIC returns.
    std::size_t internal_ = 0;
    std::optional<std::size_t> public_current_;
    Word pending_;            // the colon definition being compiled (revealed by ;)
    bool have_pending_ = false;
    bool anonymous_ = false;  // compiling does-code after an interpreted DOES>
    std::vector<std::vector<std::int32_t>> leaves_;
    std::vector<std::vector<std::int32_t>> endofs_;
    std::map<std::string, Builtin> interpret_words_;
    std::map<std::string, Builtin> compile_words_;
    std::vector<BuiltinInfo> builtin_infos_;  // in the order of registration
    std::string boot_name_, throw_name_;
    std::string here_variable_;
    // BUFFER: areas lie after the image's last byte, where the dictionary is
    // zero already, so that the file need not hold them: each is a constant
    // whose body cell gets its address at the end of the build.
    struct Buffer {
        std::int32_t body;  // the constant's body cell
        std::int32_t at;    // the area's offset among the buffers
    };
    std::vector<Buffer> buffers_;
    std::int32_t buffer_bytes_ = 0;
    std::int32_t place_buffers(std::int32_t image_end);
    std::set<std::string> redefinitions_;  // upper-case names REDEFINE allows once
    Value sizes_[8];
    bool size_given_[8] = {};
    std::vector<std::string> warnings_;
};

}  // namespace mkimage
