#include "host/services.h"

#include <sys/time.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/clock.h"
#include "host/files.h"
#include "host/handed_out.h"
#include "host/hoststring.h"
#include "host/strsig.h"

namespace host {

using vm::Cell;
using vm::UCell;

namespace {

// popen takes no binary flag ("rb" makes glibc refuse with EINVAL), so the
// pipe modes are the stream modes without it. "r+" asks for both directions,
// which the host refuses unless it supports them.
const char* const pipe_modes[6] = {"r", "r", "r+", "r+", "w", "w"};

char line_feed_buffer[1];

// glibc's system reports a shell it could not start as a shell that ended with
// status 127 and leaves the reason in errno; some hosts return a bare 127.
bool shell_not_started(int n) { return (n == 127 || n == W_EXITCODE(127, 0)) && errno != 0; }

}  // namespace

Outcome run_command(const char* cmd, UCell len) {
    const char* line = cstr(cmd, len, 1);
    if (line == nullptr) return {-1, errno_ior()};
    // A stale error number must not make a command's status 127 look like a
    // failure of system itself.
    errno = 0;
    int n = std::system(line);
    if (n == -1 || shell_not_started(n)) return {n, errno_ior()};
    return {n, 0};
}

Text get_env(const char* name, UCell len) {
    // A name that cannot be converted names no variable.
    const char* var = cstr(name, len, 1);
    const char* value = var == nullptr ? nullptr : std::getenv(var);
    if (value == nullptr) return {nullptr, 0};
    return {value, static_cast<UCell>(std::strlen(value))};
}

Outcome open_pipe(const char* cmd, UCell len, Cell fam) {
    if (!valid_fam(fam)) return {0, errno_ior(EINVAL)};
    const char* line = cstr(cmd, len, 1);
    if (line == nullptr) return {0, errno_ior()};
    std::FILE* f = ::popen(line, pipe_modes[fam]);
    if (f == nullptr) return {0, errno_ior()};
    if (!open_streams().add(vm::to_cell(f))) {
        ::pclose(f);
        return {0, errno_ior(ENOMEM)};
    }
    return {vm::to_cell(f), 0};
}

Outcome close_pipe(std::FILE* f) {
    if (!open_streams().remove(vm::to_cell(f))) return {-1, errno_ior(EBADF)};
    int n = ::pclose(f);
    return {n, n == -1 ? errno_ior() : 0};
}

void time_and_date(Cell out[6]) {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    std::time_t secs = tv.tv_sec;
    struct tm* t = std::localtime(&secs);
    out[0] = t->tm_sec;
    out[1] = t->tm_min;
    out[2] = t->tm_hour;
    out[3] = t->tm_mday;
    out[4] = t->tm_mon + 1;
    out[5] = t->tm_year + 1900;
}

vm::UDCell usec_clock() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    return timeval2us(&tv);
}

void wait_ms(Cell n) {
    // Truncating division: the remainder keeps the sign of n, so a negative n
    // gives a deadline in the past and select returns after one clock reading.
    struct timeval tv;
    tv.tv_sec = n / 1000;
    tv.tv_usec = (n % 1000) * 1000;
    host::select(0, nullptr, nullptr, nullptr, &tv);
}

Outcome allocate(UCell size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) return {0, errno_ior()};
    if (!memory_blocks().add(vm::to_cell(p))) {
        std::free(p);
        return {0, errno_ior(ENOMEM)};
    }
    return {vm::to_cell(p), 0};
}

Outcome reallocate(void* block, UCell size) {
    if (block == nullptr) return allocate(size);
    const Cell old_id = vm::to_cell(block);
    if (!memory_blocks().contains(old_id)) return {0, errno_ior(EINVAL)};
    // realloc(block, 0) would free the block and return null, which reads as a
    // failure that left the block allocated; ask for one byte instead, as
    // ALLOCATE does for 0.
    void* p = std::realloc(block, size == 0 ? 1 : size);
    if (p == nullptr) return {0, errno_ior()};
    memory_blocks().replace(old_id, vm::to_cell(p));
    return {vm::to_cell(p), 0};
}

Cell release(void* block) {
    if (block == nullptr) return 0;
    if (!memory_blocks().remove(vm::to_cell(block))) return errno_ior(EINVAL);
    std::free(block);
    return 0;
}

Text error_text(Cell n) {
    const char* s = std::strerror(n);
    return {s, static_cast<UCell>(std::strlen(s))};
}

Text signal_text(Cell n) {
    const char* s = host::strsignal(n);
    return {s, static_cast<UCell>(std::strlen(s))};
}

const char* line_terminator() {
    line_feed_buffer[0] = '\n';
    return line_feed_buffer;
}

}  // namespace host
