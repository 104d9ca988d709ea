#!/usr/bin/env bash
# make windows-test: the Windows build's unit and scenario tests under Wine, then the end-to-end
# tests of zorvad.exe and zorvad-cli.exe under Wine against the Linux zorvad-sim. Wine runs in a
# prefix of its own under the build folder, with no display (its console on a tmux pane's
# terminal), and its wineserver is stopped however the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS_BUILD=${WINDOWS_BUILD:-build-windows}
BUILD=${BUILD:-build}
JOBS=${JOBS:-2}
export WINEPREFIX="$PWD/$WINDOWS_BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT

started=$(date +%s)
# A new prefix takes a few seconds to make; the tests would each wait for it otherwise.
wineboot -i >/dev/null 2>&1
(cd "$WINDOWS_BUILD" && ctest --output-on-failure -j "$JOBS")
unit=$(date +%s)
python3 tests/windows/wine_e2e.py --zorvad "$WINDOWS_BUILD/zorvad.exe" --sim "$BUILD/zorvad-sim" \
  --cli "$WINDOWS_BUILD/zorvad-cli.exe" --linux-cli "$BUILD/zorvad-cli" --prefix "$WINEPREFIX"
echo "windows-test: unit and scenario tests $((unit - started)) s, end-to-end $(($(date +%s) - unit)) s"
