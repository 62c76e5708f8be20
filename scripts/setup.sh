#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config ccache
      qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
      libsqlite3-dev zlib1g-dev libgsf-1-dev libsodium-dev libicu-dev libzip-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      python3-xlrd python3-dbfread libreoffice-calc-nogui libreoffice-writer-nogui
      python3-dbf python3-xlwt clang libclang-rt-14-dev
      xvfb xauth imagemagick poppler-utils gnumeric fonts-dejavu-core openbox x11-utils
      xdotool pigz
      dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
