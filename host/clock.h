// Time of day in microseconds and the engine's millisecond wait.
#pragma once

#include <sys/time.h>

#include <cstdint>

namespace host {

// Seconds (unsigned) * 1000000 + microseconds (sign-extended), 64 bits.
std::uint64_t timeval2us(const struct timeval* tv);

// Waits until the time of day has advanced by *timeout; the descriptor sets are
// ignored. It sleeps rather than spins, re-reading the clock to decide.
int select(int n, void* readfds, void* writefds, void* exceptfds, struct timeval* timeout);

}  // namespace host
