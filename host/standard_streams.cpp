#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

int last_stdout_flush_error = 0;

}  // namespace

void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        // open takes the lowest free number, which is fd itself.
        int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held != -1 && held != fd) close(held);
    }
}

int stdout_flush_error() { return last_stdout_flush_error; }
void note_stdout_flush_error(int e) { last_stdout_flush_error = e; }

}  // namespace host
