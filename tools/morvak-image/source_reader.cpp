/*
 * Holds one source file in memory and hands it out as words, delimited text or single characters.
 * Reading goes through advance(), which keeps line and column in step with the position.
 */
#include "source_reader.h"

#include <fstream>
#include <sstream>

namespace mkimage {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

bool SourceReader::open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    path_ = path;
    text_ = buffer.str();
    pos_ = 0;
    line_ = column_ = 1;
    return true;
}

// Must not be called at the end of the text.
void SourceReader::advance() {
    if (text_[pos_] == '\n') {
        ++line_;
        column_ = 1;
    } else {
        ++column_;
    }
    ++pos_;
}

std::string SourceReader::parse_name() {
    while (!at_end() && is_space(text_[pos_])) advance();
    // Noted after the white space, so where() names the start of the word even when reading has
    // moved on.
    word_line_ = line_;
    word_column_ = column_;
    std::string word;
    while (!at_end() && !is_space(text_[pos_])) {
        word += text_[pos_];
        advance();
    }
    // One delimiter is consumed, as the standard's PARSE-NAME consumes it.
    if (!at_end() && text_[pos_] != '\n') advance();
    return word;
}

std::string SourceReader::parse(char delimiter, bool stop_at_eol) {
    std::string text;
    while (!at_end()) {
        const char c = text_[pos_];
        if (c == delimiter) {
            // The delimiter is consumed but not returned: "abc) x" gives "abc" and leaves " x".
            advance();
            break;
        }
        if (stop_at_eol && c == '\n') break;
        text += c;
        advance();
    }
    return text;
}

// A line feed is left unread, so repeated calls stop at the end of the line.
bool SourceReader::next_char(char& c) {
    if (at_end() || text_[pos_] == '\n') return false;
    c = text_[pos_];
    advance();
    return true;
}

void SourceReader::skip_line() {
    while (!at_end() && text_[pos_] != '\n') advance();
}

std::string SourceReader::where() const {
    return path_ + ":" + std::to_string(word_line_) + ":" + std::to_string(word_column_);
}

}  // namespace mkimage
