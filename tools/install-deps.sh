#!/usr/bin/env bash
# Installs what a build needs, where it is missing (Debian packages). The profile:
#   run   the program alone (make run): compiler, CMake, Ninja, ncursesw, Python for the layer check,
#         nlohmann-json for reading traces back
#   test  everything (make, make test and the rest): also Clang and clang-format, GoogleTest,
#         Google Benchmark, tmux, the fuzzer's run-time, the locale sources the terminal tests make
#         their locales from, tshark, which reads the client's pcap files with the zorvad dissector,
#         libmosquitto for the MQTT gateway, a broker and its clients and openssl for the gateway's
#         tests, chromium and poppler-utils, which open, print and count the pages of check's report
#   install  what check-install needs besides: lintian
#   bench everything of test, and the pyserial of the system's python3 that the benchmarks' peer
#         loop runs on
#   windows  the Windows programs, their tests and packages (make windows*): the MinGW-w64 cross
#         compiler, GoogleTest's sources, Wine, NSIS, zip, tmux for the end-to-end tests, icoutils,
#         osslsigncode and openssl for the resource and signing checks, glibc's locale sources
set -euo pipefail

profile=${1:-test}
case "$profile" in
  run|test|install|windows|bench) ;;
  *) echo "usage: $0 [run|test|install|windows|bench]" >&2; exit 2 ;;
esac

need=()
command -v cmake   >/dev/null || need+=(cmake)
command -v ninja   >/dev/null || need+=(ninja-build)
command -v g++     >/dev/null || need+=(g++)
command -v python3 >/dev/null || need+=(python3)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
# Reading traces back: header-only, and the cross build takes it from /usr/include too.
[ -e /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
if [ "$profile" = test ] || [ "$profile" = bench ]; then
  command -v clang++ >/dev/null || need+=(clang)
  command -v clang-format >/dev/null || need+=(clang-format)
  command -v tmux    >/dev/null || need+=(tmux)
  [ -e /usr/include/gtest/gtest.h ]         || need+=(libgtest-dev libgmock-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
  [ -e /usr/share/i18n/charmaps/KOI8-R.gz ] && [ -e /usr/share/i18n/locales/ru_RU ] || need+=(locales)
  command -v tshark >/dev/null || need+=(tshark)
  [ -e /usr/include/mosquitto.h ]     || need+=(libmosquitto-dev)
  command -v mosquitto >/dev/null     || [ -x /usr/sbin/mosquitto ] || need+=(mosquitto)
  command -v mosquitto_sub >/dev/null || need+=(mosquitto-clients)
  command -v openssl >/dev/null       || need+=(openssl)
  command -v chromium >/dev/null      || need+=(chromium)
  command -v pdfinfo >/dev/null       || need+=(poppler-utils)
fi
if [ "$profile" = bench ]; then
  /usr/bin/python3 -c 'import serial' 2>/dev/null || need+=(python3-serial)
fi
if [ "$profile" = install ]; then
  command -v lintian >/dev/null || need+=(lintian)
fi
if [ "$profile" = windows ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
  # The tests build GoogleTest from its sources with the cross compiler.
  [ -e /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  command -v wine     >/dev/null || need+=(wine wine64)
  command -v makensis >/dev/null || need+=(nsis)
  command -v zip      >/dev/null || need+=(zip)
  command -v unzip    >/dev/null || need+=(unzip)
  command -v tmux     >/dev/null || need+=(tmux)
  # The tests read the programs' resources back and sign them with a certificate of their own.
  command -v wrestool >/dev/null || need+=(icoutils)
  command -v osslsigncode >/dev/null || need+=(osslsigncode)
  command -v openssl  >/dev/null || need+=(openssl)
  # The tests run Wine in a Russian locale, made from glibc's sources for it.
  [ -e /usr/share/i18n/locales/ru_RU ] || need+=(locales)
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
