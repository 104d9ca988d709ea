#!/usr/bin/env bash
# Installs what the build and the tests need, where it is missing (Debian packages).
# With no argument: what make, make test and the Linux CI builds need. "install": also what
# check-install needs (lintian). "windows": also the MinGW-w64 cross compiler, Wine and NSIS.
set -euo pipefail

need=()
command -v cmake   >/dev/null || need+=(cmake)
command -v ninja   >/dev/null || need+=(ninja-build)
command -v g++     >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
command -v tmux    >/dev/null || need+=(tmux)
command -v python3 >/dev/null || need+=(python3)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
[ -e /usr/include/gtest/gtest.h ]         || need+=(libgtest-dev libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)

for group in "$@"; do
  case $group in
    install)
      command -v lintian >/dev/null || need+=(lintian) ;;
    windows)
      command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
      # The tests build GoogleTest from its sources with the cross compiler.
      [ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
      command -v wine      >/dev/null || need+=(wine wine64)
      command -v makensis  >/dev/null || need+=(nsis)
      command -v zip       >/dev/null || need+=(zip)
      command -v unzip     >/dev/null || need+=(unzip) ;;
    *) echo "install-deps: unknown group $group" >&2; exit 2 ;;
  esac
done

[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "run as root, or install these packages: ${need[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${need[@]}"
