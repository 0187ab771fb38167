#include "host/strsig.h"

namespace host {

namespace {
char errbuf[20];  // "signal -2147483648" and its NUL
}

const char* strsignal(int sig) {
    // Formatted by hand: snprintf is not async-signal-safe.
    const char prefix[] = "signal ";
    int pos = 0;
    for (const char* p = prefix; *p; ++p) errbuf[pos++] = *p;
    unsigned magnitude = sig < 0 ? 0u - static_cast<unsigned>(sig) : static_cast<unsigned>(sig);
    if (sig < 0) errbuf[pos++] = '-';
    char digits[10];
    int nd = 0;
    do { digits[nd++] = static_cast<char>('0' + magnitude % 10); magnitude /= 10; } while (magnitude);
    while (nd) errbuf[pos++] = digits[--nd];
    errbuf[pos] = '\0';
    return errbuf;
}

}  // namespace host
