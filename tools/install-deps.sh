#!/usr/bin/env bash
# Installs what a build needs, where it is missing (Debian packages). The profile:
#   run   the program alone (make run): compiler, CMake, Ninja, ncursesw, Python for the layer check
#   test  everything (make, make test and the rest): also Clang, GoogleTest, Google Benchmark, tmux,
#         the fuzzer's run-time and the locale sources the terminal tests make their locales from
#   bench everything, and the pyserial of the system's python3 that the benchmarks' peer loop runs on
set -euo pipefail

profile=${1:-test}
case "$profile" in
  run|test|bench) ;;
  *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

need=()
command -v cmake   >/dev/null || need+=(cmake)
command -v ninja   >/dev/null || need+=(ninja-build)
command -v g++     >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
if [ "$profile" != run ]; then
  command -v clang++ >/dev/null || need+=(clang)
  command -v tmux    >/dev/null || need+=(tmux)
  [ -e /usr/include/gtest/gtest.h ]         || need+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
  [ -e /usr/share/i18n/charmaps/KOI8-R.gz ] && [ -e /usr/share/i18n/locales/ru_RU ] || need+=(locales)
fi
if [ "$profile" = bench ]; then
  /usr/bin/python3 -c 'import serial' 2>/dev/null || need+=(python3-serial)
fi

[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "run as root, or install these packages: ${need[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${need[@]}"
