#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL, runs every test, stops the
# server, and exits non-zero on any failure. With ZEL_TEST_PG already set, that server is used.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/install-deps.sh
BUILD=${ZEL_BUILD_DIR:-build}
JOBS=${ZEL_JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# AUTOMOC's stamp can hide a header newly added to a folder's glob from an earlier build folder;
# without the stamp, its scan runs again (moc itself reruns only for what changed).
find "$BUILD" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$BUILD" -j"$JOBS"

# The tests run with a temporary folder of their own (TMPDIR) and a runtime folder of their own;
# whatever a test leaves in the temporary folder fails the run.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zel-test-run.XXXXXX")
mkdir -m 700 "$WORK/tmp" "$WORK/runtime"

started=""
cleanup() {
  if [ -n "$started" ]; then bash tools/test-postgres.sh stop || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
if [ -z "${ZEL_TEST_PG:-}" ]; then
  eval "$(bash tools/test-postgres.sh start)"
  started=yes
fi

status=0
TMPDIR="$WORK/tmp" XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$WORK/runtime} \
  ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" "$@" || status=$?
if [ -n "$(ls -A "$WORK/tmp")" ]; then
  echo "test.sh: the tests left these in their temporary folder:" >&2
  ls -A "$WORK/tmp" | sed 's/^/  /' >&2
  status=1
fi
exit $status
