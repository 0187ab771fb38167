// Forth strings (address and length) to NUL-terminated host strings, in a pool of
// reusable buffers. A result stays valid until a later conversion lands on the same
// pool entry, which only happens after a conversion with `clear` set.
#pragma once

#include <cstddef>

namespace host {

// Copies size bytes at from into a pool buffer with a NUL after them. A non-zero
// clear starts again at the first pool entry.
char* cstr(const char* from, std::size_t size, int clear);
// As cstr, after expanding a leading ~ (~, ~/x, ~user/x, ~+/x) in a file name.
char* tilde_cstr(const char* from, std::size_t size, int clear);

}  // namespace host
