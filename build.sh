#!/bin/sh
# Builds everything into ./build (installing missing Debian packages first).
#   ./build.sh         build the programs, the image and the tests
#   ./build.sh test    build, then run every test with CTest
set -e
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ "${1:-}" = test ]; then
  cd build && ctest --output-on-failure -j "$(nproc)"
fi
