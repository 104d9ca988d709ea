#!/usr/bin/env bash
# make windows-test: the Windows build's unit and scenario tests under Wine, then the end-to-end
# tests of zorvad.exe and zorvad-cli.exe under Wine against the Linux zorvad-sim. Wine runs in a
# prefix and a home of its own under the build folder (tools/windows/wine-box.sh), with no display
# (its console on a tmux pane's terminal), and its wineserver is stopped however the run ends; the
# developer's home is checked to be as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS_BUILD=${WINDOWS_BUILD:-build-windows}
BUILD=${BUILD:-build}
JOBS=${JOBS:-2}
. tools/windows/wine-box.sh
wine_box "$PWD/$WINDOWS_BUILD" wine
home_before=$(home_listing)
trap 'wineserver -k 2>/dev/null || true' EXIT

started=$(date +%s)
# A new prefix takes a few seconds to make; the tests would each wait for it otherwise.
wine_box_boot
(cd "$WINDOWS_BUILD" && ctest --output-on-failure -j "$JOBS")
unit=$(date +%s)
python3 tests/windows/wine_e2e.py --zorvad "$WINDOWS_BUILD/zorvad.exe" --sim "$BUILD/zorvad-sim" \
  --cli "$WINDOWS_BUILD/zorvad-cli.exe" --linux-cli "$BUILD/zorvad-cli" --prefix "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
[ "$(home_listing)" = "$home_before" ] || { echo "windows-test: Wine wrote into $REAL_HOME" >&2; exit 1; }
echo "windows-test: unit and scenario tests $((unit - started)) s, end-to-end $(($(date +%s) - unit)) s"
