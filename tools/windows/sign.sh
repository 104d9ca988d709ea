#!/usr/bin/env bash
# Authenticode signing of the Windows programs and the setup with Debian's osslsigncode.
#
#   sign.sh sign PFX PASSWORD_FILE FILE   signs FILE in place (SIGN_TIMESTAMP_URL: a timestamp too)
#   sign.sh verify PFX PASSWORD_FILE FILE verifies FILE against the certificates of PFX and the system's
#   sign.sh check FOLDER FILE...          signs copies of FILEs in FOLDER with a throwaway certificate
#                                         made there, and verifies them
#
# The password only ever travels in its file: osslsigncode -readpass, openssl -passin file:.
set -euo pipefail

fail() { echo "sign.sh: $*" >&2; exit 1; }

sign() {
  local pfx=$1 password=$2 file=$3 timestamp=()
  [ -z "${SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$SIGN_TIMESTAMP_URL")
  osslsigncode sign -pkcs12 "$pfx" -readpass "$password" -h sha256 -n "ZORVAD" "${timestamp[@]}" \
    -in "$file" -out "$file.signed" >/dev/null || { rm -f "$file.signed"; fail "$file could not be signed"; }
  mv "$file.signed" "$file"
}

verify() {
  local pfx=$1 password=$2 file=$3 chain
  chain=$(mktemp)
  openssl pkcs12 -in "$pfx" -passin "file:$password" -nokeys -out "$chain" 2>/dev/null ||
    openssl pkcs12 -legacy -in "$pfx" -passin "file:$password" -nokeys -out "$chain" 2>/dev/null ||
    { rm -f "$chain"; fail "the certificates of $pfx cannot be read"; }
  [ ! -f /etc/ssl/certs/ca-certificates.crt ] || cat /etc/ssl/certs/ca-certificates.crt >> "$chain"
  local verified=0
  osslsigncode verify -CAfile "$chain" -in "$file" >/dev/null 2>&1 || verified=$?
  rm -f "$chain"
  [ "$verified" -eq 0 ] || fail "$file: the signature does not verify"
}

check() {
  local folder=$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  (umask 077 && openssl rand -hex 16 > "$folder/password")
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=ZORVAD test signing" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$folder/key.pem" -out "$folder/cert.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$folder/key.pem" -in "$folder/cert.pem" -passout "file:$folder/password" \
    -out "$folder/test.pfx"
  local file copy
  for file in "$@"; do
    copy="$folder/$(basename "$file")"
    cp "$file" "$copy"
    ! osslsigncode verify -CAfile "$folder/cert.pem" -in "$copy" >/dev/null 2>&1 || fail "$copy is signed already"
    sign "$folder/test.pfx" "$folder/password" "$copy"
    verify "$folder/test.pfx" "$folder/password" "$copy"
    # A byte changed after signing is caught.
    printf 'X' | dd of="$copy" bs=1 seek=$(($(stat -c %s "$copy") / 2)) conv=notrunc status=none
    ! osslsigncode verify -CAfile "$folder/cert.pem" -in "$copy" >/dev/null 2>&1 || fail "$copy verifies when changed"
  done
  rm -f "$folder/key.pem"
}

command=${1:-}
shift || true
case "$command" in
  sign) [ $# -eq 3 ] || fail "sign PFX PASSWORD_FILE FILE"; sign "$@" ;;
  verify) [ $# -eq 3 ] || fail "verify PFX PASSWORD_FILE FILE"; verify "$@" ;;
  check) [ $# -ge 2 ] || fail "check FOLDER FILE..."; check "$@" ;;
  *) fail "usage: sign.sh sign|verify|check ..." ;;
esac
