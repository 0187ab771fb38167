#include "host/division_fault.h"

#include <ucontext.h>

#include <cstdint>
#include <cstring>

namespace host {

#if defined(__i386__)
namespace {

// ModRM and SIB register numbers: eax ecx edx ebx esp ebp esi edi.
constexpr int regs[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_UESP, REG_EBP, REG_ESI, REG_EDI};

std::uint32_t reg(const ucontext_t* uc, int n) { return static_cast<std::uint32_t>(uc->uc_mcontext.gregs[regs[n]]); }

std::int32_t displacement(const std::uint8_t* at, int size) {
    if (size == 1) return static_cast<std::int8_t>(*at);
    std::int32_t d;
    std::memcpy(&d, at, sizeof d);
    return d;
}

// The 32-bit divisor of the DIV or IDIV whose ModRM byte is at p; the
// instruction has just read it, so a memory operand is readable.
std::uint32_t divisor(const ucontext_t* uc, const std::uint8_t* p) {
    int mod = p[0] >> 6, rm = p[0] & 7;
    if (mod == 3) return reg(uc, rm);
    const std::uint8_t* next = p + 1;
    std::uint32_t address = 0;
    int base = rm;
    if (rm == 4) {  // SIB: scale, index (4: none), base
        std::uint8_t sib = *next++;
        int index = (sib >> 3) & 7;
        if (index != 4) address += reg(uc, index) << (sib >> 6);
        base = sib & 7;
    }
    if (mod == 0 && base == 5) {
        address += static_cast<std::uint32_t>(displacement(next, 4));
    } else {
        address += reg(uc, base);
        if (mod != 0) address += static_cast<std::uint32_t>(displacement(next, mod == 1 ? 1 : 4));
    }
    std::uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}

}  // namespace
#endif

int division_fault_code(const siginfo_t* info, const void* context) {
#if defined(__i386__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    const auto* code = reinterpret_cast<const std::uint8_t*>(uc->uc_mcontext.gregs[REG_EIP]);
    // DIV and IDIV of 32 bits: F7, then ModRM with reg 6 or 7.
    int op = (code[1] >> 3) & 7;
    if (info->si_code == FPE_INTDIV && code[0] == 0xF7 && (op == 6 || op == 7) && divisor(uc, code + 1) != 0)
        return FPE_INTOVF;
#endif
    return info->si_code;
}

}  // namespace host
