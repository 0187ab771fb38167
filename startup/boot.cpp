#include "startup/boot.h"

#include "host/signals.h"
#include "startup/image_format.h"
#include "startup/options.h"
#include "startup/stacks.h"
#include "vm/engine.h"

namespace startup {

vm::Cell signal_data_stack[10];
vm::Cell signal_return_stack[8];
vm::Float signal_fp_stack[1];

namespace {

// The top of a stack area: its base from the header plus the size in effect.
template <typename T>
T* stack_top(const vm::Cell* image, int base_cell, vm::Cell size) {
    return reinterpret_cast<T*>(vm::to_ptr<vm::Byte>(image[base_cell]) + static_cast<vm::UCell>(size));
}

}  // namespace

vm::Cell go_forth(vm::Cell* image, int n, const vm::Cell* cells) {
    using namespace image_format;
    vm::Cell* ip = vm::to_ptr(image[boot_entry]);
    vm::Float* fp = stack_top<vm::Float>(image, fp_stack_base, fsize);
    vm::Cell* rp = stack_top<vm::Cell>(image, return_stack_base, rsize);
    vm::Byte* lp = stack_top<vm::Byte>(image, locals_stack_base, lsize);
    // The highest cell stays unused: the engine reads the cell at sp on entry, and
    // an empty stack must still have one to read.
    vm::Cell* sp = stack_top<vm::Cell>(image, data_stack_base, dsize) - 1;
    for (int i = n - 1; i >= 0; --i) *--sp = cells[i];

    host::return_stack_low = vm::to_ptr(image[return_stack_base]);
    host::return_stack_high = rp;

    host::get_winsize();
    // The re-entry point exists before any handler can jump to it. The signal mask
    // is saved with it, so a jump out of a handler unblocks that signal again.
    int code = sigsetjmp(host::throw_jmp_buf, 1);
    vm::Cell status;
    if (code == 0) {
        host::install_signal_handlers({die_on_signal, fault_throw_code, progname});
        status = vm::engine(ip, sp, rp, fp, lp);
    } else {
        signal_data_stack[7] = code;
        signal_data_stack[8] = host::signal_detail;
        status = vm::engine(vm::to_ptr(image[throw_entry]), &signal_data_stack[7], signal_return_stack + 8,
                            signal_fp_stack, nullptr);
    }
    // This frame is the re-entry point: once it returns, no signal may jump here.
    host::end_throws();
    return status;
}

}  // namespace startup
