#!/usr/bin/env bash
# CI: make install into a temporary DESTDIR and make package; checks what each puts where.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh install
BUILD=${BUILD:-build}
programs=(zorvad zorvad-sim)
[ -e "$BUILD/zorvad-cli" ] && programs+=(zorvad-cli)
version=$(sed -n 's/^#define ZORVAD_VERSION "\(.*\)"$/\1/p' base/Version.h)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

check_tree() {  # root prefix
  local root=$1 prefix=$2
  for p in "${programs[@]}"; do
    [ -x "$root$prefix/bin/$p" ] || fail "$prefix/bin/$p missing"
    page="$root$prefix/share/man/man1/$p.1.gz"
    [ -f "$page" ] || fail "$prefix/share/man/man1/$p.1.gz missing"
    out=$(LC_ALL=C.UTF-8 "$root$prefix/bin/$p" --version) || fail "$p --version failed"
    [[ "$out" == "$p (ZORVAD) $version"* ]] || fail "$p --version says: $out"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "man page of $p: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
      zcat "$page" | grep -q "^\.SH \"\?$section\"\?$" || fail "man page of $p has no $section"
    done
  done
  [ -f "$root$prefix/share/zorvad/zorvad.lua" ] || fail "$prefix/share/zorvad/zorvad.lua missing"
  for doc in README.md guide.ru.md reference.md simulator.md fleet.md check.md check-report.png capture.ru.md copyright changelog.gz examples/gateway-example.conf examples/zorvad-bridge.conf; do
    [ -f "$root$prefix/share/doc/zorvad/$doc" ] || fail "$prefix/share/doc/zorvad/$doc missing"
  done
  # The developers' benchmark notes are no user documentation.
  [ ! -e "$root$prefix/share/doc/zorvad/benchmarks.md" ] || fail "benchmarks.md installed"
  changed=$(zcat "$root$prefix/share/doc/zorvad/changelog.gz" | sed -n '1s/^zorvad (\([^)]*\)).*/\1/p')
  [ "$changed" = "$version" ] || fail "the changelog's last entry is $changed, the version $version"
  unit="$root$prefix/lib/systemd/system/zorvad-gateway@.service"
  [ -f "$unit" ] || fail "$prefix/lib/systemd/system/zorvad-gateway@.service missing"
  grep -q '^ExecStart=zorvad-cli watch \$ZORVAD_GATEWAY$' "$unit" || fail "the gateway unit's ExecStart"
  grep -q '^EnvironmentFile=/etc/zorvad/gateway-%i.conf$' "$unit" || fail "the gateway unit's options file"
  grep -q '^SupplementaryGroups=dialout$' "$unit" || fail "the gateway unit's dialout group"
  [ -f "$root$prefix/lib/sysusers.d/zorvad.conf" ] || fail "$prefix/lib/sysusers.d/zorvad.conf missing"
}

# make install, PREFIX and DESTDIR honoured.
make --no-print-directory install BUILD="$BUILD" DESTDIR="$work/root" PREFIX=/opt/zorvad >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "make install failed"; }
check_tree "$work/root" /opt/zorvad
[ -z "$(find "$work/root" -path "$work/root/opt/zorvad" -prune -o -type f -print)" ] || fail "files outside PREFIX"
echo "check-install: make install into DESTDIR/opt/zorvad: ${programs[*]}, manual pages, docs"

# make package: a .deb with the same tree under /usr and its run-time dependencies.
make --no-print-directory package BUILD="$BUILD" >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "make package failed"; }
deb=$(ls "$BUILD"/zorvad_"$version"_*.deb)
dpkg-deb -x "$deb" "$work/deb"
check_tree "$work/deb" /usr
[ "$(dpkg-deb -f "$deb" Package)" = zorvad ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libncursesw6 libtinfo6; do
  [[ ", $depends," == *", $lib "* || ", $depends," == *", $lib,"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "the package has no postinst to make the gateway's user"
if grep -q '^ZORVAD_WITH_MQTT:INTERNAL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null; then
  [[ "$depends" == *libmosquitto1* ]] || fail "Depends lacks libmosquitto1: $depends"
fi
echo "check-install: $(basename "$deb"): Depends: $depends"

# What a Debian maintainer would check: lintian, with no error and no warning left.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log"; fail "lintian finds fault with $(basename "$deb")"; }
  grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian warns about $(basename "$deb")"
  echo "check-install: lintian: no error, no warning"
else
  fail "lintian is not installed (make deps installs it for check-install)"
fi
