#!/usr/bin/env bash
# Installs what is missing, builds what it starts (the two programs and the tools it runs) and
# starts the headquarters program.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
BUILD=${ZEL_BUILD_DIR:-build}
JOBS=${ZEL_JOBS:-$(nproc)}

# A runtime folder of its own when the session gives none, removed when the program ends.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zel-run.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$WORK/runtime"
  export XDG_RUNTIME_DIR="$WORK/runtime"
fi

# One progress line while it builds; the whole output only when the build fails.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$WORK/configure.log" 2>&1 ||
  { cat "$WORK/configure.log" >&2; exit 1; }
progress() {
  local line
  while IFS= read -r line; do
    case "$line" in
      \[*/*\]*) printf '\rbuilding %s ' "${line%%]*}]" >&2 ;;
    esac
  done
  printf '\r%-40s\r' '' >&2
}
# AUTOMOC's stamp can hide a header newly added to a folder's glob from an earlier build folder.
find "$BUILD" -path '*_autogen/timestamp' -delete 2>/dev/null || true
if ! cmake --build "$BUILD" -j"$JOBS" --target ZEL ZELUpdate ZELMenuFile buildMsgCatalog zel-demo-site 2>&1 |
    tee "$WORK/build.log" | progress; then
  cat "$WORK/build.log" >&2
  exit 1
fi

# The program folder D:\ZEL, where drive D is mapped (ZEL_DRIVE_D, default ~/zel/D). The first
# run builds the demo site there (its headquarters database file marks it) and prints the ADMIN
# password; the program is installed beside its parameter file ZEL.INI and started from there.
# A parameter file that names a database server (PGSQL or SQL) belongs to a site that was set up
# otherwise, and is left as it is.
ZEL_HOME="${ZEL_DRIVE_D:-$HOME/zel/D}"
ZEL_HOME="${ZEL_HOME%/}/ZEL"
if [ ! -f "$ZEL_HOME/DATA/ZEL.MDB" ] &&
   ! grep -aiqsE '^DBProvider=(PGSQL|SQL)' "$ZEL_HOME"/[Zz][Ee][Ll].[Ii][Nn][Ii]; then
  "$BUILD/tools/zel-demo-site" --root 'D:\ZEL'
fi
bash tools/install-programs.sh "$BUILD" >/dev/null
status=0
"$ZEL_HOME/ZEL" "$@" || status=$?
exit $status
