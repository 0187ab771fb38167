// A raw image-file writer for loader and boot tests: cells with or without a
// relocation mark, a header, and a file with whatever preamble, format byte,
// image size or truncation a test wants, so malformed files are as easy to make
// as good ones.
//
//   test::ImageWriter w;      // header, then a throw entry that halts with the code
//   w.boot_here();
//   w.code({w.p("LIT"), w.n(42), w.p("HALT")});
//   w.save(path);                          // exits with status 42 when run
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "startup/image_format.h"
#include "vm/primitive_names.h"
#include "vm/types.h"

namespace test {

namespace format = startup::image_format;

// What the file around the image looks like.
struct ImageFileLayout {
    std::string preamble;                     // bytes before the magic chunk
    vm::Byte format = format::format_byte;    // the byte after "Morvak2"
    std::optional<vm::Cell> image_size;       // header cell 2; default: the real size
    bool bitmap = true;                       // write the relocation bitmap
    std::optional<std::size_t> truncate;      // cut the file after this many bytes
};

class ImageWriter {
public:
    using Cell = vm::Cell;

    // One cell of threaded code or data: a value, marked for relocation or not.
    struct Item {
        Cell value;
        bool marked;
        bool branch_to = false;  // value is a target offset; the cell gets target - its own offset
    };

    using FileLayout = ImageFileLayout;

    // Without halting_throw_entry the image is the bare 64-byte header.
    explicit ImageWriter(bool halting_throw_entry = true)
        : cells_(format::header_cells, 0), marked_(format::header_cells, false) {
        set_header(format::dict_size, 16384);
        set_header(format::data_stack_size, 4096);
        set_header(format::fp_stack_size, 1024);
        set_header(format::return_stack_size, 4096);
        set_header(format::locals_stack_size, 1024);
        // Until a test sets its own, the throw entry halts with the throw code, so
        // that a fault ends the run instead of restarting it for ever.
        if (halting_throw_entry) {
            throw_here();
            code({p("HALT")});
        }
    }

    // Items: a primitive's xt, a plain number, an image offset (an address after
    // loading), any marked relocation value.
    Item p(const char* name) const { return {format::reloc_routine0 - number(name), true}; }
    static Item n(Cell x) { return {x, false}; }
    static Item a(Cell offset) { return {offset, true}; }
    static Item r(Cell relocation_value) { return {relocation_value, true}; }
    static int number(const char* name) {
        const vm::PrimitiveInfo* info = vm::primitive_by_name(name);
        if (info == nullptr) throw std::runtime_error(std::string("no primitive ") + name);
        return info->number;
    }

    // Image offset of the next cell.
    Cell here() const { return static_cast<Cell>(cells_.size() * 4); }
    // Appends items; returns the offset of the first.
    Cell code(std::initializer_list<Item> items) { return code(std::vector<Item>(items)); }
    Cell code(const std::vector<Item>& items) {
        Cell at = here();
        for (const Item& it : items) {
            cells_.push_back(it.branch_to ? it.value - here() : it.value);
            marked_.push_back(it.marked);
        }
        return at;
    }
    // A branch offset cell to be resolved later; returns its offset.
    Cell branch_slot() { return code({n(0)}); }
    void resolve(Cell slot, Cell target) { cells_.at(slot / 4) = target - slot; }
    // A branch offset cell that leads to target.
    static Item back_to(Cell target) { return {target, false, true}; }

    // Pushes a and b and compares them: equal goes on, otherwise HALT fail_status.
    void check_equal(const std::vector<Item>& a, const std::vector<Item>& b, int fail_status) {
        code(a);
        code(b);
        code({p("(?DO)")});
        Cell equal = branch_slot();
        code({p("UNLOOP"), p("LIT"), n(fail_status), p("HALT")});
        resolve(equal, here());
        code({p("UNLOOP")});
    }
    // HALT with status.
    void halt(int status) { code({p("LIT"), n(status), p("HALT")}); }

    void set_header(int cell, Cell value, bool mark = false) {
        cells_.at(cell) = value;
        marked_.at(cell) = mark;
    }
    void boot_here() { set_header(format::boot_entry, here(), true); }
    void throw_here() { set_header(format::throw_entry, here(), true); }
    Cell& cell_at(Cell offset) { return cells_.at(offset / 4); }
    void mark(Cell offset, bool on = true) { marked_.at(offset / 4) = on; }

    // The whole file.
    std::string file(const FileLayout& layout = {}) const {
        std::vector<Cell> cells = cells_;
        const std::vector<bool>& marked = marked_;
        cells[format::image_size] = layout.image_size.value_or(here());
        std::string out = layout.preamble;
        out.append(format::magic, format::magic_length);
        out += static_cast<char>(layout.format);
        out.append(reinterpret_cast<const char*>(cells.data()), cells.size() * 4);
        if (layout.bitmap) {
            std::string bits(format::bitmap_bytes(cells.size() * 4), '\0');
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (marked[i]) bits[i / 8] |= static_cast<char>(0x80 >> (i % 8));
            out += bits;
        }
        if (layout.truncate) out.resize(*layout.truncate);
        return out;
    }
    void save(const std::string& path, const FileLayout& layout = {}) const { write_file(path, file(layout)); }

    static void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("cannot write " + path);
    }

private:
    std::vector<Cell> cells_;
    std::vector<bool> marked_;
};

}  // namespace test
