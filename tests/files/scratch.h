// Fixtures shared by the file and host-service tests: iors, and Forth strings
// held in memory the test owns (the primitives run on test::Machine, in a
// test::TempDir).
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
#include "support/temp_dir.h"

namespace test {

// The ior a primitive gives for host error number e.
inline Cell ior_of(int e) { return -512 - e; }

// The address of a string's characters as a cell.
inline Cell addr(const std::string& s) { return vm::to_cell(s.data()); }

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
