#!/usr/bin/env bash
# make windows-package: build-windows/zorvad-VERSION-setup.exe (NSIS, 64-bit) and
# build-windows/zorvad-VERSION-win64.zip with the same files; then checks what each holds and
# installs the setup silently under Wine into a fresh prefix, runs the installed client, and
# uninstalls it again.
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS_BUILD=${WINDOWS_BUILD:-build-windows}
version=$(sed -n 's/^#define ZORVAD_VERSION "\(.*\)"$/\1/p' base/Version.h)
out=$PWD/$WINDOWS_BUILD
stage=$out/package/zorvad-$version
setup=$out/zorvad-$version-setup.exe
zip=$out/zorvad-$version-win64.zip
fail() { echo "windows-package: $*" >&2; exit 1; }

files=(zorvad.exe zorvad-cli.exe zorvad-sim.exe README.txt zorvad.txt zorvad-cli.txt zorvad-sim.txt)

# Text for Notepad: UTF-8 with its mark, CR LF line ends.
as_windows_text() { printf '\xef\xbb\xbf'; sed 's/$/\r/'; }

rm -rf "$out/package"
mkdir -p "$stage"
for program in zorvad zorvad-cli zorvad-sim; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$out/$program.exe"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "docs/man/$program.1" 2>/dev/null | col -bx | as_windows_text > "$stage/$program.txt"
  [ -s "$stage/$program.txt" ] || fail "the manual page of $program came out empty"
done
as_windows_text < README.md > "$stage/README.txt"

rm -f "$setup" "$zip"
makensis -V2 -DVERSION="$version" -DFILES="$stage" -DOUTFILE="$setup" tools/windows/zorvad.nsi
(cd "$out/package" && zip -q -r -X "$zip" "zorvad-$version")

# The zip holds the seven files in one folder, nothing else.
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
wanted=$(printf "zorvad-$version/%s\n" "${files[@]}" | sort)
[ "$listed" = "$wanted" ] || fail "the zip holds: $listed"

# The setup, silently into a fresh prefix: the files, the shortcut and the uninstaller, and the
# installed programs run.
export WINEPREFIX="$out/wine-install" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wine "$setup" /S
wineserver -w
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v '^Public$' | head -n 1)
home="$WINEPREFIX/drive_c/users/$user"
installed="$home/AppData/Local/Programs/ZORVAD"
for f in "${files[@]}" Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the setup did not install $f"
done
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZORVAD"
[ -f "$menu/ZORVAD.lnk" ] || fail "no Start-menu shortcut"
[ -d "$home/Documents/ZORVAD" ] || fail "no working folder"
for program in zorvad zorvad-cli zorvad-sim; do
  said=$(wine "$installed/$program.exe" --version | head -n 1 | tr -d '\r')
  [ "$said" = "$program (ZORVAD) $version" ] || fail "the installed $program says: $said"
done
# _?= keeps the uninstaller in place, so that it runs to its end before we look.
wine "$installed/Uninstall.exe" /S "_?=C:\\users\\$user\\AppData\\Local\\Programs\\ZORVAD"
wineserver -w
for f in "${files[@]}"; do
  [ ! -e "$installed/$f" ] || fail "the uninstaller left $f"
done
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
echo "windows-package: $(basename "$setup") ($(stat -c %s "$setup") bytes) and $(basename "$zip") ($(stat -c %s "$zip") bytes):" \
     "${files[*]}; installed silently, run and uninstalled under Wine"
