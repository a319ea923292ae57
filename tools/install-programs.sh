#!/usr/bin/env bash
# Installs the built programs into the program folder D:\ZEL, that is the folder the drive
# mapping gives it (ZEL_DRIVE_D, default ~/zel/D, then ZEL): ZEL and ZELUpdate, the database
# creation scripts beside them, the menu file ZELMenu.txt and the message catalogue QZMSG.MDB
# (built anew from sql/QZMSG.sql), and makes the data folder DAT beside the program folder (the
# record windows keep their grid layout files there). The parameter file and the databases there
# are left alone.
#   tools/install-programs.sh [build folder]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${ZEL_BUILD_DIR:-build}}
DEST="${ZEL_DRIVE_D:-$HOME/zel/D}"
DEST="${DEST%/}/ZEL"

for f in "$BUILD/shell/ZEL" "$BUILD/setup/ZELUpdate" "$BUILD/setup/ZELMenu.txt" "$BUILD/tools/buildMsgCatalog"; do
  [ -e "$f" ] || { echo "install-programs: $f is missing; build first" >&2; exit 1; }
done

mkdir -p "$DEST" "$(dirname "$DEST")/DAT"
install -m 755 "$BUILD/shell/ZEL" "$BUILD/setup/ZELUpdate" "$DEST/"
install -m 755 sql/*.bat sql/*.sh "$DEST/"
install -m 644 sql/*.sql "$DEST/"
install -m 644 "$BUILD/setup/ZELMenu.txt" "$DEST/"
"$BUILD/tools/buildMsgCatalog" "$DEST/QZMSG.MDB" sql/QZMSG.sql >/dev/null
echo "$DEST"
