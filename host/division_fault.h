// What an integer division fault was: the host reports a division by zero and
// a quotient that does not fit (-2147483648 / -1) alike on x86, so the divisor
// is read from the operand of the faulting instruction.
#pragma once

#include <signal.h>

namespace host {

// The si_code to report for this SIGFPE: FPE_INTOVF when the faulting division
// had a non-zero divisor, else the host's own code.
int division_fault_code(const siginfo_t* info, const void* context);

}  // namespace host
