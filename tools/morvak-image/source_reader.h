// Reads the source files of an image as one stream of characters and hands out
// words and delimited strings, keeping the file, line and column for messages.
#pragma once

#include <string>
#include <vector>

namespace mkimage {

class SourceReader {
public:
    // Loads a file; false if it cannot be read.
    bool open(const std::string& path);

    // The next white-space-delimited word, or "" at the end of the file.
    std::string parse_name();
    // The characters up to the delimiter (consumed, not returned) or the end of
    // the line when stop_at_eol is set. Leading delimiters are not skipped.
    std::string parse(char delimiter, bool stop_at_eol = true);
    // The next character of the current line; false at the end of the line.
    bool next_char(char& c);
    // Skips the rest of the current line.
    void skip_line();
    bool at_end() const { return pos_ >= text_.size(); }

    // "FILE:LINE:COLUMN" of the start of the last word parsed.
    std::string where() const;

private:
    void advance();
    std::string path_;
    std::string text_;
    std::size_t pos_ = 0;
    int line_ = 1, column_ = 1;
    int word_line_ = 1, word_column_ = 1;
};

}  // namespace mkimage
