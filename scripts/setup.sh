#!/bin/sh
# Installs the Debian packages the build and the tests need. As root it installs
# what is missing; otherwise it says what to install.
set -e
packages="g++ g++-multilib cmake make googletest python3 tmux"
# The sanitizer build (gcc, 32-bit runtimes) and the loader fuzz target (clang
# with its i386 libFuzzer, ASan and UBSan runtimes).
packages="$packages lib32asan8 lib32ubsan1 clang libclang-rt-14-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "setup: installing$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
else
  echo "setup: please install these Debian packages (as root):$missing" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi
