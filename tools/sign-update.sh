#!/usr/bin/env bash
# Signs self-update folders with the site's Ed25519 key.
#   tools/sign-update.sh keygen <private.pem>         make a new key (an owner-only file) and print the
#                                                     line UpdatePubKey=... for section [PARAM] of the
#                                                     installations' parameter file
#   tools/sign-update.sh pubkey <private.pem>         print that line again
#   tools/sign-update.sh sign <private.pem> <folder>  write <folder>/UPDATE.SHA256 (sha256sum of every
#                                                     regular file of the folder but the list, its
#                                                     signature and hidden files) and its signature
#                                                     <folder>/UPDATE.SHA256.sig
# Sign again after every change of the folder: an installation copies only files whose hash the
# signed list holds, and nothing at all from a folder whose list or signature does not check.
set -euo pipefail

LIST=UPDATE.SHA256
SIG=UPDATE.SHA256.sig

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

need_key() {
  [ -f "$1" ] || { echo "sign-update: no key file $1" >&2; exit 1; }
}

# The base64 of the 32-byte raw public key: the last 32 bytes of its DER form.
pubkey_line() {
  local b64
  b64=$(openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0)
  [ "${#b64}" -eq 44 ] || { echo "sign-update: $1 is not an Ed25519 key" >&2; exit 1; }
  echo "UpdatePubKey=$b64"
}

keygen() {
  local pem=$1
  if [ -e "$pem" ]; then
    echo "sign-update: $pem exists; not overwritten" >&2
    exit 1
  fi
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$pem")
  pubkey_line "$pem"
}

sign() {
  local pem=$1 folder=$2
  need_key "$pem"
  [ -d "$folder" ] || { echo "sign-update: no folder $folder" >&2; exit 1; }
  # The key must be Ed25519; pubkey_line says so otherwise.
  pubkey_line "$pem" >/dev/null
  local files=() f name
  shopt -s nocasematch
  while IFS= read -r -d '' f; do
    name=${f#./}
    if [[ "$name" == "$LIST" || "$name" == "$SIG" || "$name" == .* ]]; then continue; fi
    if [[ "$name" == *[\\:]* || "$name" == *$'\n'* || "$name" == *$'\r'* ]]; then
      echo "sign-update: the name \"$name\" cannot be installed (\\, : or a line end); rename it" >&2
      exit 1
    fi
    files+=("$name")
  done < <(cd "$folder" && find . -mindepth 1 -maxdepth 1 -type f -print0 | LC_ALL=C sort -z)
  shopt -u nocasematch

  TMPLIST="$folder/.$LIST.$$"
  trap 'rm -f "$TMPLIST"' EXIT
  if [ ${#files[@]} -gt 0 ]; then
    (cd "$folder" && sha256sum -- "${files[@]}") >"$TMPLIST"
  else
    : >"$TMPLIST"
  fi
  rm -f "$folder/$SIG"
  mv -f "$TMPLIST" "$folder/$LIST"
  openssl pkeyutl -sign -rawin -inkey "$pem" -in "$folder/$LIST" -out "$folder/$SIG"
  [ "$(stat -c %s "$folder/$SIG")" -eq 64 ] || { echo "sign-update: signing failed" >&2; exit 1; }
  echo "sign-update: signed ${#files[@]} files of $folder"
}

case "${1:-}" in
  keygen) [ $# -eq 2 ] || usage; keygen "$2" ;;
  pubkey) [ $# -eq 2 ] || usage; need_key "$2"; pubkey_line "$2" ;;
  sign)   [ $# -eq 3 ] || usage; sign "$2" "$3" ;;
  *) usage ;;
esac
