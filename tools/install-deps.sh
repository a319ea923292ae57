#!/usr/bin/env bash
# Installs every Debian package that the build, the programs and the tests need.
# Safe to run again: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-psql libqt6sql6-sqlite libqt6sql6-odbc qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-client-15
  unixodbc-dev odbc-postgresql tdsodbc
  libssl-dev libcurl4-openssl-dev libxlsxwriter-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei
  python3-pyftpdlib python3-openpyxl poppler-utils xvfb xauth
  openssl
  libzip-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
