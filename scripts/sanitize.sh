#!/bin/sh
# Builds both programs and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan, then runs every test there.
#   scripts/sanitize.sh            configure, build, run ctest
#   scripts/sanitize.sh -R loader  extra arguments go to ctest
#
# The engine catches SIGSEGV, SIGFPE, SIGILL and SIGINT itself and turns them into
# Forth exceptions, so the sanitizer runtime must not take those signals over:
#   handle_segv=0 handle_sigbus=0 handle_sigfpe=0 handle_sigill=0
#       the runtime installs no handler of its own for these signals;
#   allow_user_segv_handler=1
#       the engine's own sigaction calls for them take effect;
#   allocator_may_return_null=1
#       an image header or a size option may ask for more memory than there is;
#       malloc must fail (and the loader report it) instead of the runtime
#       aborting on a size it deems too large;
#   detect_leaks=0
#       the engine allocates its dictionary, stacks and buffers once and never
#       frees them, by design; a leak report at exit would be noise.
# Every report ends the process (-fno-sanitize-recover=all), so a test that
# provokes one fails.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
ASAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:detect_leaks=0:allocator_may_return_null=1"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS UBSAN_OPTIONS
cmake -S . -B build-asan -DMORVAK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-asan -j "$(nproc)"
cd build-asan && ctest --output-on-failure -j "$(nproc)" "$@"
