#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL, runs every test, stops the
# server, and exits non-zero on any failure. With ZEL_TEST_PG already set, that server is used.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/install-deps.sh
BUILD=${ZEL_BUILD_DIR:-build}
JOBS=${ZEL_JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$JOBS"

started=""
if [ -z "${ZEL_TEST_PG:-}" ]; then
  eval "$(bash tools/test-postgres.sh start)"
  started=yes
fi
cleanup() { if [ -n "$started" ]; then bash tools/test-postgres.sh stop || true; fi; }
trap cleanup EXIT

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" "$@"
