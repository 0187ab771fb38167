// The file and directory interface behind the primitives of the file group.
// Every function reports a host failure as an ior (0 for success, -512 - errno
// read right after the failing call, -37 from a stream's error indicator) and
// never prints; the primitive bodies only move cells.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstdio>

#include "vm/types.h"

namespace host {

// The ior of the host error number left by the call that has just failed.
inline vm::Cell errno_ior() { return -512 - errno; }
inline vm::Cell errno_ior(int e) { return -512 - e; }
// The ior of a stream whose error indicator is set.
constexpr vm::Cell stream_error_ior = -37;

// Mode strings for fopen and fdopen, indexed by fam (0-5): bit 0 is the binary
// flag, which changes nothing because every file is opened in binary mode.
extern const char* const fileattr[6];
// The same access methods as flags for open.
extern const int ufileattr[6];
// True for the fams 0 to 5; any other value opens nothing.
inline bool valid_fam(vm::Cell fam) { return static_cast<vm::UCell>(fam) <= 5; }
// Added to the fam of CREATE-FILE: a file that does not exist yet is made for
// its owner alone (mode 0600), for files that may hold secrets, such as the
// prompt's history.
constexpr vm::Cell fam_owner_only = 8;

// A fileid or dirid with its ior; the id is 0 whenever the ior is not.
struct Opened {
    vm::Cell id;
    vm::Cell ior;
};
// A double-cell position or size with its ior.
struct Offset {
    vm::UDCell value;
    vm::Cell ior;
};
// The number of characters moved by a block read or write, with its ior.
struct Transfer {
    vm::UCell count;
    vm::Cell ior;
};
// The results of a line read: characters stored, flag (false only at the end of
// the file with nothing read), characters taken from the stream, ior.
struct Line {
    vm::UCell length;
    vm::Cell flag;
    vm::UCell consumed;
    vm::Cell ior;
};
// FILE-STATUS: the access method the file allows, with its ior.
struct Status {
    vm::Cell fam;
    vm::Cell ior;
};
// READ-DIRECTORY: characters copied and whether an entry was read.
struct Entry {
    vm::UCell length;
    vm::Cell flag;
};

// Every stream and directory stream opened here is recorded until it is closed
// (host/handed_out.h): closing one that is not open gives the ior of EBADF.
Opened open_file(const char* name, vm::UCell len, vm::Cell fam);
Opened create_file(const char* name, vm::UCell len, vm::Cell fam);
vm::Cell close_file(std::FILE* f);
vm::Cell delete_file(const char* name, vm::UCell len);
// Renames old to new; both names are expanded, the new one first.
vm::Cell rename_file(const char* old_name, vm::UCell old_len, const char* new_name, vm::UCell new_len);

// Positions and sizes use all 64 bits of the double cell.
Offset file_position(std::FILE* f);
vm::Cell reposition_file(std::FILE* f, vm::UDCell pos);
Offset file_size(std::FILE* f);
vm::Cell resize_file(std::FILE* f, vm::UDCell size);

Transfer read_file(void* buf, vm::UCell len, std::FILE* f);
Transfer write_file(const void* buf, vm::UCell len, std::FILE* f);
vm::Cell put_char(vm::Cell c, std::FILE* f);
vm::Cell flush_file(std::FILE* f);
// One line ending in LF, CR LF, a lone CR or the end of the file, at most len
// characters; the terminator is consumed but not stored.
Line read_line(vm::Byte* buf, vm::UCell len, std::FILE* f);

Status file_status(const char* name, vm::UCell len);

Opened open_directory(const char* name, vm::UCell len);
Entry read_directory(vm::Byte* buf, vm::UCell len, DIR* dir);
vm::Cell close_directory(DIR* dir);
// fnmatch with no flags: pattern pat against the name.
bool filename_match(const char* name, vm::UCell name_len, const char* pat, vm::UCell pat_len);

}  // namespace host
