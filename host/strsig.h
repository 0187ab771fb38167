#pragma once

namespace host {

// "signal N" for any signal number, in a static buffer overwritten by every call.
// Safe to call from a signal handler.
const char* strsignal(int sig);

}  // namespace host
