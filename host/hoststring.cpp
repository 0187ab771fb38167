#include "host/hoststring.h"

#include <pwd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host {

namespace {

struct PoolEntry {
    char* buffer;
    std::size_t capacity;
};

PoolEntry* buffers = nullptr;
int nbuffers = 0;
int used = 0;

// The pool entry for the next conversion, with room for n bytes; nullptr when
// memory runs out (the pool then stays as it was).
PoolEntry* entry_with_room(std::size_t n, int clear) {
    if (clear) used = 0;
    if (used >= nbuffers) {
        auto* grown = static_cast<PoolEntry*>(std::realloc(buffers, sizeof(PoolEntry) * (used + 1)));
        if (grown == nullptr) return nullptr;
        buffers = grown;
        buffers[used] = {nullptr, 0};
        nbuffers = used + 1;
    }
    PoolEntry* e = &buffers[used];
    if (n > e->capacity) {
        char* bigger = static_cast<char*>(std::realloc(e->buffer, n));
        if (bigger == nullptr) return nullptr;
        e->buffer = bigger;
        e->capacity = n;
    }
    return e;
}

// True when len characters from p lie inside the address space: a length
// that runs past the top of memory cannot be a string.
bool fits(const char* p, std::size_t len) {
    return len <= UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(p);
}

// Joins up to two pieces into one pool buffer; nullptr with errno set when
// they cannot be a string (too_long) or memory runs out (ENOMEM).
char* convert(const char* a, std::size_t alen, const char* b, std::size_t blen, int clear, int too_long) {
    if (!fits(a, alen) || !fits(b, blen) || blen >= SIZE_MAX - alen) {
        errno = too_long;
        return nullptr;
    }
    PoolEntry* e = entry_with_room(alen + blen + 1, clear);
    if (e == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    if (alen) std::memcpy(e->buffer, a, alen);
    if (blen) std::memcpy(e->buffer + alen, b, blen);
    e->buffer[alen + blen] = '\0';
    ++used;
    return e->buffer;
}

}  // namespace

char* cstr(const char* from, std::size_t size, int clear) {
    return convert(from, size, nullptr, 0, clear, EINVAL);
}

char* tilde_cstr(const char* from, std::size_t size, int clear) {
    // A file name too long to be a string is refused before its first
    // character is read.
    if (!fits(from, size)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    if (size == 0 || from[0] != '~') return convert(from, size, nullptr, 0, clear, ENAMETOOLONG);
    const char* dir;
    std::size_t rest;
    if (size == 1 || from[1] == '/') {
        dir = std::getenv("HOME");
        if (dir == nullptr) dir = "";
        rest = 1;
    } else {
        std::size_t i = 2;
        while (i < size && from[i] != '/') ++i;
        if (i == 2 && from[1] == '+')
            return convert(size > 3 ? from + 3 : from + size, size > 3 ? size - 3 : 0, nullptr, 0, clear, ENAMETOOLONG);
        std::string user(from + 1, i - 1);
        struct passwd* pw = getpwnam(user.c_str());
        if (pw == nullptr) return convert(from, size, nullptr, 0, clear, ENAMETOOLONG);
        dir = pw->pw_dir;
        rest = i;
    }
    std::size_t h = std::strlen(dir);
    if (h > 1 && dir[h - 1] == '/') --h;
    return convert(dir, h, from + rest, size - rest, clear, ENAMETOOLONG);
}

}  // namespace host
