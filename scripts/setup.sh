#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail
SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-odbc libqt6sql6-sqlite
  qt6-translations-l10n
  libgl-dev
  libzip-dev zipcmp zipmerge ziptool unzip zip zlib1g-dev p7zip-full pigz
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  unixodbc unixodbc-dev tdsodbc libsqliteodbc
  libcrypto++-dev libxlsxwriter-dev libcups2-dev poppler-utils libglib2.0-dev
  xvfb xauth xdg-utils
  strace python3
  exfatprogs exfat-fuse ntfs-3g locales
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The Turkish locale the program's users run, for the second run of the tests (scripts/test.sh).
if ! locale -a 2>/dev/null | grep -qix 'tr_TR\.utf-\?8'; then
  if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed"; then
    "${SUDO[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -q --no-install-recommends locales
  fi
  "${SUDO[@]}" sed -i -E 's/^#[[:space:]]*(tr_TR\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  grep -qx 'tr_TR.UTF-8 UTF-8' /etc/locale.gen || echo 'tr_TR.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen
fi
