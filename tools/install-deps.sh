#!/usr/bin/env bash
# Installs what a build needs, where it is missing (Debian packages). The profile:
#   run   the program alone (make run): compiler, CMake, Ninja, ncursesw, Python for the layer check
#   test  everything (make, make test and the rest): also Clang, GoogleTest, Google Benchmark, tmux,
#         the fuzzer's run-time and the locale sources the terminal tests make their locales from,
#         libmosquitto for the MQTT gateway, a broker and its clients and openssl for its tests
set -euo pipefail

profile=${1:-test}
case "$profile" in
  run|test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

need=()
command -v cmake   >/dev/null || need+=(cmake)
command -v ninja   >/dev/null || need+=(ninja-build)
command -v g++     >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
if [ "$profile" = test ]; then
  command -v clang++ >/dev/null || need+=(clang)
  command -v tmux    >/dev/null || need+=(tmux)
  [ -e /usr/include/gtest/gtest.h ]         || need+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
  [ -e /usr/share/i18n/charmaps/KOI8-R.gz ] && [ -e /usr/share/i18n/locales/ru_RU ] || need+=(locales)
  [ -e /usr/include/mosquitto.h ]     || need+=(libmosquitto-dev)
  command -v mosquitto >/dev/null     || [ -x /usr/sbin/mosquitto ] || need+=(mosquitto)
  command -v mosquitto_sub >/dev/null || need+=(mosquitto-clients)
  command -v openssl >/dev/null       || need+=(openssl)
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
