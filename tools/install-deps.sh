#!/usr/bin/env bash
# Installs what the build needs, where it is missing (Debian packages); with the argument "test" also
# what the tests need: the MQTT library for the gateway, a broker and its clients, openssl for TLS.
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
if [ "${1:-}" = test ]; then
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
