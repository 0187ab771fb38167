// Forth strings (address and length) to NUL-terminated host strings, in a pool of
// reusable buffers. A result stays valid until a later conversion lands on the same
// pool entry, which only happens after a conversion with `clear` set.
#pragma once

#include <cstddef>

namespace host {

// Copies size bytes at from into a pool buffer with a NUL after them. A non-zero
// clear starts again at the first pool entry. nullptr, with errno set, when the
// size cannot be that of a string (it runs past the top of memory: EINVAL) or
// memory runs out (ENOMEM); the pool stays as it was.
char* cstr(const char* from, std::size_t size, int clear);
// As cstr, after expanding a leading ~ (~, ~/x, ~user/x, ~+/x) in a file name;
// a size that cannot be a string gives ENAMETOOLONG.
char* tilde_cstr(const char* from, std::size_t size, int clear);

}  // namespace host
