#!/usr/bin/env bash
# Installs what is missing, builds and starts the headquarters program.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
BUILD=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
echo "ZEL is built; its start-up and main window are not built yet." >&2
exec "$BUILD/shell/ZEL" "$@"
