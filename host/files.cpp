#include "host/files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/handed_out.h"
#include "host/hoststring.h"
#include "host/standard_streams.h"

namespace host {

using vm::Byte;
using vm::Cell;
using vm::UCell;
using vm::UDCell;

const char* const fileattr[6] = {"rb", "rb", "r+b", "r+b", "wb", "wb"};

#ifndef O_BINARY
#define O_BINARY 0  // POSIX hosts have no text mode
#endif
const int ufileattr[6] = {O_RDONLY | O_BINARY, O_RDONLY | O_BINARY, O_RDWR | O_BINARY,
                          O_RDWR | O_BINARY,   O_WRONLY | O_BINARY, O_WRONLY | O_BINARY};

namespace {

Cell to_cell(const void* p) { return vm::to_cell(const_cast<void*>(p)); }

// The fileid of a stream just opened, once it is recorded as open; a stream that
// cannot be recorded is closed again.
Opened handed_out_stream(std::FILE* f) {
    if (open_streams().add(to_cell(f))) return {to_cell(f), 0};
    std::fclose(f);
    return {0, errno_ior(ENOMEM)};
}

// The ior of a stream transfer that moved fewer characters than asked: only the
// error indicator makes it a failure (the end of a file is none). The indicators
// are cleared so that the next transfer starts afresh.
Cell transfer_ior(std::FILE* f) {
    if (!std::ferror(f)) return 0;
    std::clearerr(f);
    return stream_error_ior;
}

}  // namespace

Opened open_file(const char* name, UCell len, Cell fam) {
    if (!valid_fam(fam)) return {0, errno_ior(EINVAL)};
    const char* path = tilde_cstr(name, len, 1);
    if (path == nullptr) return {0, errno_ior()};
    std::FILE* f = std::fopen(path, fileattr[fam]);
    if (f == nullptr) return {0, errno_ior()};
    return handed_out_stream(f);
}

Opened create_file(const char* name, UCell len, Cell fam) {
    const mode_t mode = (fam & fam_owner_only) ? 0600 : 0666;
    fam &= ~fam_owner_only;
    if (!valid_fam(fam)) return {0, errno_ior(EINVAL)};
    const char* path = tilde_cstr(name, len, 1);
    if (path == nullptr) return {0, errno_ior()};
    int fd = ::open(path, ufileattr[fam] | O_CREAT | O_TRUNC, mode);
    if (fd == -1) return {0, errno_ior()};
    std::FILE* f = ::fdopen(fd, fileattr[fam]);
    if (f == nullptr) {
        int e = errno;
        ::close(fd);  // the descriptor would otherwise be lost to the image
        return {0, errno_ior(e)};
    }
    return handed_out_stream(f);
}

Cell close_file(std::FILE* f) {
    if (!open_streams().remove(to_cell(f))) return errno_ior(EBADF);
    return std::fclose(f) == EOF ? errno_ior() : 0;
}

Cell delete_file(const char* name, UCell len) {
    const char* path = tilde_cstr(name, len, 1);
    if (path == nullptr) return errno_ior();
    return ::unlink(path) == -1 ? errno_ior() : 0;
}

Cell rename_file(const char* old_name, UCell old_len, const char* new_name, UCell new_len) {
    // The new name first with clear set, so that both pool entries are live at once.
    const char* to = tilde_cstr(new_name, new_len, 1);
    if (to == nullptr) return errno_ior();
    const char* from = tilde_cstr(old_name, old_len, 0);
    if (from == nullptr) return errno_ior();
    return std::rename(from, to) == -1 ? errno_ior() : 0;
}

Offset file_position(std::FILE* f) {
    off_t pos = ::ftello(f);
    if (pos == -1) return {~UDCell{0}, errno_ior()};
    return {static_cast<UDCell>(pos), 0};
}

Cell reposition_file(std::FILE* f, UDCell pos) {
    // A position beyond the largest off_t becomes negative, which fseeko refuses.
    return ::fseeko(f, static_cast<off_t>(pos), SEEK_SET) == -1 ? errno_ior() : 0;
}

Offset file_size(std::FILE* f) {
    struct stat st;
    if (::fstat(::fileno(f), &st) == -1) return {0, errno_ior()};
    return {static_cast<UDCell>(st.st_size), 0};
}

Cell resize_file(std::FILE* f, UDCell size) {
    return ::ftruncate(::fileno(f), static_cast<off_t>(size)) == -1 ? errno_ior() : 0;
}

Transfer read_file(void* buf, UCell len, std::FILE* f) {
    // A length of 0 may come with any address, 0 too, which the C library
    // must not be given.
    if (len == 0) return {0, 0};
    std::size_t n = std::fread(buf, 1, len, f);
    return {static_cast<UCell>(n), n < len ? transfer_ior(f) : 0};
}

Transfer write_file(const void* buf, UCell len, std::FILE* f) {
    if (len == 0) return {0, 0};
    std::size_t n = std::fwrite(buf, 1, len, f);
    return {static_cast<UCell>(n), n < len ? transfer_ior(f) : 0};
}

Cell put_char(Cell c, std::FILE* f) {
    if (std::putc(static_cast<unsigned char>(c), f) != EOF) return 0;
    std::clearerr(f);
    return stream_error_ior;
}

Cell flush_file(std::FILE* f) {
    if (std::fflush(f) != EOF) return 0;
    // The buffer is gone: the end of the run must still know that output was lost.
    if (f == stdout) note_stdout_flush_error(errno);
    return errno_ior();
}

Line read_line(Byte* buf, UCell len, std::FILE* f) {
    Line r = {0, vm::forth_true, 0, 0};
    while (r.length < len) {
        int c = getc_unlocked(f);
        ++r.consumed;  // the read that meets the end of the file counts too
        if (c == '\n') break;
        if (c == '\r') {
            int d = getc_unlocked(f);
            if (d == '\n')
                ++r.consumed;
            else
                std::ungetc(d, f);  // pushing back EOF changes nothing
            break;
        }
        if (c == EOF) {
            if (r.length == 0) r.flag = vm::forth_false;
            break;
        }
        buf[r.length++] = static_cast<Byte>(c);
    }
    // The indicator stays set, so a broken stream keeps reporting its error.
    r.ior = std::ferror(f) ? stream_error_ior : 0;
    return r;
}

Status file_status(const char* name, UCell len) {
    const char* path = tilde_cstr(name, len, 1);
    if (path == nullptr || ::access(path, F_OK) != 0) return {0, errno_ior()};
    bool readable = ::access(path, R_OK) == 0;
    bool writable = ::access(path, W_OK) == 0;
    if (readable && writable) return {2, 0};
    if (readable) return {0, 0};
    if (writable) return {4, 0};
    return {1, 0};
}

Opened open_directory(const char* name, UCell len) {
    const char* path = tilde_cstr(name, len, 1);
    if (path == nullptr) return {0, errno_ior()};
    DIR* dir = ::opendir(path);
    if (dir == nullptr) return {0, errno_ior()};
    if (open_directories().add(to_cell(dir))) return {to_cell(dir), 0};
    ::closedir(dir);
    return {0, errno_ior(ENOMEM)};
}

Entry read_directory(Byte* buf, UCell len, DIR* dir) {
    struct dirent* ent = ::readdir(dir);
    if (ent == nullptr) return {0, vm::forth_false};
    std::size_t n = std::strlen(ent->d_name);
    if (n > len) n = len;
    std::memcpy(buf, ent->d_name, n);
    return {static_cast<UCell>(n), vm::forth_true};
}

Cell close_directory(DIR* dir) {
    if (!open_directories().remove(to_cell(dir))) return errno_ior(EBADF);
    return ::closedir(dir) != 0 ? errno_ior() : 0;
}

bool filename_match(const char* name, UCell name_len, const char* pat, UCell pat_len) {
    const char* string = cstr(name, name_len, 1);
    const char* pattern = cstr(pat, pat_len, 0);
    return string != nullptr && pattern != nullptr && ::fnmatch(pattern, string, 0) == 0;
}

}  // namespace host
