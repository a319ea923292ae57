#!/usr/bin/env bash
# Installs what is missing, builds and starts the headquarters program.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
BUILD=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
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
exec "$ZEL_HOME/ZEL" "$@"
