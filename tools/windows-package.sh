#!/usr/bin/env bash
# make windows-package: build-windows/zorvad-VERSION-setup.exe (NSIS, 64-bit) and
# build-windows/zorvad-VERSION-win64.zip with the same files; then checks what each holds and the
# programs' resources, installs the setup silently under Wine into a fresh prefix, runs the installed
# client, looks at the PATH and the Start menu, and uninstalls it again. Wine runs in a box under the
# build folder (tools/windows/wine-box.sh): the developer's home is checked to be as it was.
#
# Signed when given a certificate: SIGN_PFX=cert.pfx SIGN_PASSWORD_FILE=password.txt (the password
# is read from the file by osslsigncode, never put on a command line). Unsigned by default; a
# throwaway certificate checks the signing every time all the same.
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS_BUILD=${WINDOWS_BUILD:-build-windows}
version=$(sed -n 's/^#define ZORVAD_VERSION "\(.*\)"$/\1/p' base/Version.h)
quad=$(echo "$version.0.0.0" | cut -d. -f1-4)
out=$PWD/$WINDOWS_BUILD
stage=$out/package/zorvad-$version
setup=$out/zorvad-$version-setup.exe
zip=$out/zorvad-$version-win64.zip
fail() { echo "windows-package: $*" >&2; exit 1; }
sign=tools/windows/sign.sh

programs=(zorvad.exe zorvad-cli.exe zorvad-sim.exe)
files=("${programs[@]}" README.txt zorvad.txt zorvad-cli.txt zorvad-sim.txt)

# Text for Notepad: UTF-8 with its mark, CR LF line ends.
as_windows_text() { printf '\xef\xbb\xbf'; sed 's/$/\r/'; }

if [ -n "${SIGN_PFX:-}" ]; then
  [ -f "$SIGN_PFX" ] || fail "no certificate $SIGN_PFX"
  [ -f "${SIGN_PASSWORD_FILE:-}" ] || fail "SIGN_PFX needs SIGN_PASSWORD_FILE, the file with its password"
fi

rm -rf "$out/package"
mkdir -p "$stage"
for program in zorvad zorvad-cli zorvad-sim; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$out/$program.exe"
  # The manual pages as Windows has them: COM ports and the console, no devices, signals or packages.
  LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFOPT="-rwindows=1" man -l "docs/man/$program.1" 2>/dev/null | col -bx |
    as_windows_text > "$stage/$program.txt"
  [ -s "$stage/$program.txt" ] || fail "the manual page of $program came out empty"
done
as_windows_text < docs/windows/README.txt > "$stage/README.txt"

# Each program's resources: its version (the program's own), the icon and the manifest.
for program in "${programs[@]}"; do
  listed=$(wrestool -l "$stage/$program")
  for type in 3 14 16 24; do
    grep -q -- "--type=$type " <<<"$listed" || fail "$program has no resource of type $type: $listed"
  done
  details=$(wrestool -x --raw -t 16 "$stage/$program" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0')
  for field in ProductName ZORVAD FileVersion "$version" CompanyName LegalCopyright "КУ ТРК"; do
    grep -q -- "$field" <<<"$details" || fail "$program: the version resource lacks $field"
  done
  manifest=$(wrestool -x --raw -t 24 "$stage/$program")
  for setting in longPathAware activeCodePage 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    grep -q -- "$setting" <<<"$manifest" || fail "$program: the manifest lacks $setting"
  done
done
icotool -l "$out/zorvad.ico" | grep -q -- "--width=48" || fail "the icon has no 48x48 image"

if [ -n "${SIGN_PFX:-}" ]; then
  for program in "${programs[@]}"; do $sign sign "$SIGN_PFX" "$SIGN_PASSWORD_FILE" "$stage/$program"; done
fi

rm -f "$setup" "$zip"
# The uninstaller inside the setup is signed as NSIS writes it.
uninstaller_signing=()
[ -z "${SIGN_PFX:-}" ] ||
  uninstaller_signing=("-DSIGN_UNINSTALLER=\"$PWD/$sign\" sign \"$(realpath "$SIGN_PFX")\" \"$(realpath "$SIGN_PASSWORD_FILE")\"")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_QUAD="$quad" -DFILES="$stage" \
  -DICON="$out/zorvad.ico" -DOUTFILE="$setup" "${uninstaller_signing[@]}" tools/windows/zorvad.nsi
[ -z "${SIGN_PFX:-}" ] || $sign sign "$SIGN_PFX" "$SIGN_PASSWORD_FILE" "$setup"
(cd "$out/package" && zip -q -r -X "$zip" "zorvad-$version")

# The zip holds the seven files in one folder, nothing else.
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
wanted=$(printf "zorvad-$version/%s\n" "${files[@]}" | sort)
[ "$listed" = "$wanted" ] || fail "the zip holds: $listed"
# The texts are the Windows ones.
for f in README.txt zorvad.txt zorvad-cli.txt zorvad-sim.txt; do
  ! grep -n -E '/dev/tty|apt(-get)? |sudo|systemctl|SIGTERM|--pty' "$stage/$f" || fail "$f speaks of Linux"
done
grep -q "Диспетчер устройств" "$stage/README.txt" || fail "README.txt does not say how to find the COM port"
setup_details=$(wrestool -x --raw -t 16 "$setup" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0')
grep -q "$version" <<<"$setup_details" && grep -q ProductName <<<"$setup_details" ||
  fail "the setup has no version resource"
wrestool -l "$setup" | grep -q -- "--type=14 " || fail "the setup has no icon"

# The signing, with a throwaway certificate made here: the programs and the setup verify.
$sign check "$out/package/signing" "$stage/zorvad-cli.exe" "$setup"
[ -z "${SIGN_PFX:-}" ] || for f in "${programs[@]/#/$stage/}" "$setup"; do
  $sign verify "$SIGN_PFX" "$SIGN_PASSWORD_FILE" "$f"
done

# The setup, silently into a fresh prefix: the files, the shortcuts, the PATH and the uninstaller,
# and the installed programs run.
. tools/windows/wine-box.sh
wine_box "$out/wine-install" prefix
# A Russian Windows, whose user the setup speaks to in Russian (glibc's ru_RU.UTF-8 made here when
# the system has none).
export LOCPATH="$out/locale"
[ -d "$LOCPATH/ru_RU.UTF-8" ] || { mkdir -p "$LOCPATH" && localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8"; }
{ export LC_ALL=ru_RU.UTF-8; } 2>/dev/null
home_before=$(home_listing)
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -rf "$WINEPREFIX"
wine_box_boot
wine "$setup" /S
wineserver -w
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v '^Public$' | head -n 1)
home="$WINEPREFIX/drive_c/users/$user"
installed="$home/AppData/Local/Programs/ZORVAD"
windows_dir="C:\\users\\$user\\AppData\\Local\\Programs\\ZORVAD"
for f in "${files[@]}" Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the setup did not install $f"
done
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZORVAD"
for link in ZORVAD "Консоль ZORVAD" Прочтите "Удалить ZORVAD"; do
  [ -f "$menu/$link.lnk" ] || fail "no Start-menu shortcut $link: $(ls "$menu")"
done
# A shortcut's strings are UTF-16 at any byte offset: read at both.
lnk_text() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); print(d.decode("utf-16-le", "replace"), d[1:].decode("utf-16-le", "replace"))' "$1"; }
lnk_text "$menu/ZORVAD.lnk" | grep -q "zorvad.exe\" & echo. & pause" || fail "the ZORVAD window closes with the program"
lnk_text "$menu/Консоль ZORVAD.lnk" | grep -qF "/k set \"PATH=$windows_dir;%PATH%\"" ||
  fail "the console shortcut has no PATH of its own"
[ -d "$home/Documents/ZORVAD" ] || fail "no working folder"
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
path=$(reg_value 'HKCU\Environment' Path)
[ "$path" = "$windows_dir" ] || fail "the user's PATH is: $path"
size=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORVAD' EstimatedSize)
[ $((size)) -gt 1000 ] || fail "EstimatedSize is $size"
for program in zorvad zorvad-cli zorvad-sim; do
  said=$(wine "$installed/$program.exe" --version | head -n 1 | tr -d '\r')
  [ "$said" = "$program (ZORVAD) $version" ] || fail "the installed $program says: $said"
done
# What the user wrote in the working folder stays, and so does the rest of their PATH.
echo kept > "$home/Documents/ZORVAD/zorvad.cfg"
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "C:\\Tools;$windows_dir;%USERPROFILE%\\bin" /f >/dev/null
# _?= keeps the uninstaller in place, so that it runs to its end before we look.
wine "$installed/Uninstall.exe" /S "_?=$windows_dir"
wineserver -w
for f in "${files[@]}"; do
  [ ! -e "$installed/$f" ] || fail "the uninstaller left $f"
done
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
[ "$(cat "$home/Documents/ZORVAD/zorvad.cfg")" = kept ] || fail "the uninstaller took the working folder"
path=$(reg_value 'HKCU\Environment' Path)
[ "$path" = "C:\\Tools;%USERPROFILE%\\bin" ] || fail "after the uninstaller the user's PATH is: $path"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
[ "$(home_listing)" = "$home_before" ] || fail "Wine wrote into $REAL_HOME"
echo "windows-package: $(basename "$setup") ($(stat -c %s "$setup") bytes) and $(basename "$zip") ($(stat -c %s "$zip") bytes):" \
     "${files[*]}; resources and signing checked; installed silently, run and uninstalled under Wine" \
     "$([ -n "${SIGN_PFX:-}" ] && echo "(signed)" || echo "(unsigned)")"
