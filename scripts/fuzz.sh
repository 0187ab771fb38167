#!/bin/sh
# Builds the loader's libFuzzer target with clang (32 bits, ASan and UBSan) into
# build-fuzz and runs it for a bounded time on a copy of the seed corpus.
#   scripts/fuzz.sh              60 seconds
#   FUZZ_SECONDS=3600 scripts/fuzz.sh
# Inputs that make it fail are written to build-fuzz/crashes/; keep each one as
# tests/fuzz/regressions/<what-it-broke>.fi, where CTest replays it.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds="${FUZZ_SECONDS:-60}"
# The loader's own signal handling is not involved; leaks are the driver's to
# manage (it frees what each input allocated); huge sizes must fail as malloc
# failures, which the loader reports, rather than as sanitizer aborts, and
# blocks above 256 MiB fail too, as on a smaller machine: the sanitizer would
# spend most of the run poisoning the shadow of gigabyte blocks.
ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=256"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS UBSAN_OPTIONS
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVAK_SANITIZE=ON -DMORVAK_LIBFUZZER=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target loader-fuzzer
mkdir -p build-fuzz/corpus build-fuzz/crashes
cp build-fuzz/tests/fuzz/seeds/*.fi build-fuzz/corpus/
cp tests/fuzz/regressions/* build-fuzz/corpus/ 2>/dev/null || true
# -close_fd_mask=2: the loader's refusals go to the standard error stream, one
# per input; the sizes an image asks for may reach the whole 32-bit space. The
# sanitizer's warning for each malloc it lets fail is filtered out of the log.
status_file=build-fuzz/fuzz-status
{ build-fuzz/tests/fuzz/loader-fuzzer -max_total_time="$seconds" -close_fd_mask=2 \
    -rss_limit_mb=3072 -malloc_limit_mb=4095 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/ build-fuzz/corpus; echo $? > "$status_file"; } 2>&1 |
  grep -v 'WARNING: AddressSanitizer failed to allocate'
exit "$(cat "$status_file")"
