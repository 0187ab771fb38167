// Fixtures shared by the file and host-service tests: a scratch folder made with
// mkdtemp and removed afterwards, and a machine that runs one primitive on
// operands given as cells, with Forth strings held in memory the test owns.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/signals.h"
#include "support/machine.h"

namespace test {

// The ior a primitive gives for host error number e.
inline Cell ior_of(int e) { return -512 - e; }

// The address of a string's characters as a cell.
inline Cell addr(const std::string& s) { return vm::to_cell(s.data()); }

// A Machine that runs one primitive (or a short piece of code) on given operands
// and returns the whole data stack afterwards, deepest first.
struct Runner {
    Machine m;
    std::vector<Cell> call(const char* prim, const std::vector<Cell>& args) {
        m.data_in = args;
        return m.run({m.prim(prim)}).data;
    }
    std::vector<Cell> code(const std::vector<Cell>& args, const std::vector<Cell>& cells) {
        m.data_in = args;
        return m.run(cells).data;
    }
};

// A folder of its own under the temporary directory for each test.
class Scratch {
public:
    Scratch() {
        std::string templ = (std::filesystem::temp_directory_path() / "morvak-test-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = buf.data();
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
        return p;
    }

private:
    std::string dir_;
};

// The whole contents of a file, read with the host library.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace test
