#include "host/hoststring.h"

#include <pwd.h>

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

// Joins up to two pieces into one pool buffer.
char* convert(const char* a, std::size_t alen, const char* b, std::size_t blen, int clear) {
    PoolEntry* e = entry_with_room(alen + blen + 1, clear);
    if (e == nullptr) {
        // Out of memory: a static empty string keeps callers safe (the open fails).
        static char empty[1];
        return empty;
    }
    if (alen) std::memcpy(e->buffer, a, alen);
    if (blen) std::memcpy(e->buffer + alen, b, blen);
    e->buffer[alen + blen] = '\0';
    ++used;
    return e->buffer;
}

}  // namespace

char* cstr(const char* from, std::size_t size, int clear) {
    return convert(from, size, nullptr, 0, clear);
}

char* tilde_cstr(const char* from, std::size_t size, int clear) {
    if (size == 0 || from[0] != '~') return cstr(from, size, clear);
    const char* dir;
    std::size_t rest;
    if (size == 1 || from[1] == '/') {
        dir = std::getenv("HOME");
        if (dir == nullptr) dir = "";
        rest = 1;
    } else {
        std::size_t i = 2;
        while (i < size && from[i] != '/') ++i;
        if (i == 2 && from[1] == '+') return cstr(size > 3 ? from + 3 : from + size, size > 3 ? size - 3 : 0, clear);
        std::string user(from + 1, i - 1);
        struct passwd* pw = getpwnam(user.c_str());
        if (pw == nullptr) return cstr(from, size, clear);
        dir = pw->pw_dir;
        rest = i;
    }
    std::size_t h = std::strlen(dir);
    if (h > 1 && dir[h - 1] == '/') --h;
    return convert(dir, h, from + rest, size - rest, clear);
}

}  // namespace host
