#include "startup/stacks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "startup/fatal.h"
#include "startup/options.h"

namespace startup {

namespace {

using vm::Byte;
using vm::Cell;
using vm::UCell;

// One mapping: [low guard][padding, stack area][high guard].
struct Mapping {
    Byte* start = nullptr;  // the lower guard page
    std::size_t length = 0;
    Byte* top = nullptr;    // base + size: the upper guard page
    std::size_t page = 0;
};
// Written before the signal handlers are installed, read by them.
Mapping mappings[4];

// Throw codes for a fault in the guard below (overflow) and above (underflow).
constexpr Cell overflow_code[4] = {-3, -44, -5, -9};
constexpr Cell underflow_code[4] = {-4, -45, -6, -9};

[[noreturn]] void cannot_map() { fail(1, "%s\n", std::strerror(errno)); }

}  // namespace

std::size_t stack_page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

Byte* map_stack(Stack which, UCell size) {
    const std::size_t page = stack_page_size();
    // At least one page of area: an empty stack still has cells around its top.
    std::uint64_t area = (static_cast<std::uint64_t>(size) + page - 1) / page * page;
    if (area == 0) area = page;
    std::uint64_t length = area + 2 * page;
    if (length > SIZE_MAX) {
        errno = ENOMEM;
        cannot_map();
    }
    void* p = mmap(nullptr, static_cast<std::size_t>(length), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) cannot_map();
    Byte* start = static_cast<Byte*>(p);
    if (mprotect(start + page, static_cast<std::size_t>(area), PROT_READ | PROT_WRITE) != 0) {
        int e = errno;
        munmap(p, static_cast<std::size_t>(length));
        errno = e;
        cannot_map();
    }
    // Addresses as numbers: a stack may be larger than half the address space.
    auto at = [](std::uintptr_t a) { return reinterpret_cast<Byte*>(a); };
    std::uintptr_t top = reinterpret_cast<std::uintptr_t>(start) + page + static_cast<std::uintptr_t>(area);
    Mapping& m = mappings[static_cast<int>(which)];
    if (m.start != nullptr) munmap(m.start, m.length);
    m = {start, static_cast<std::size_t>(length), at(top), page};
    Byte* base = at(top - size);
    if (debug) std::fprintf(stderr, "mmap succeeds, address=$%lx\n", static_cast<unsigned long>(vm::to_cell(base)));
    return base;
}

Cell fault_throw_code(const void* addr) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(addr);
    for (int k = 0; k < 4; ++k) {
        const Mapping& m = mappings[k];
        if (m.start == nullptr) continue;
        if (a - reinterpret_cast<std::uintptr_t>(m.start) < m.page) return overflow_code[k];
        if (a - reinterpret_cast<std::uintptr_t>(m.top) < m.page) return underflow_code[k];
    }
    return -9;
}

void release_stacks() {
    for (Mapping& m : mappings) {
        if (m.start != nullptr) munmap(m.start, m.length);
        m = {};
    }
}

}  // namespace startup
