#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libfreetype-dev libpng-dev liblodepng-dev libjpeg-dev
  libqrencode-dev zlib1g-dev libutf8proc-dev libcjson-dev
  libasound2-dev libespeak-ng-dev espeak-ng-data libusb-1.0-0-dev libpoppler-cpp-dev poppler-utils libcivetweb-dev libssl-dev
  fonts-dejavu-core dmtx-utils zbar-tools imagemagick librsvg2-bin
  curl p7zip-full wrk civetweb chromium
)

# `setup.sh --list` prints the list: the armhf set-up derives its own from it.
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi
# Extra packages named on the command line (e.g. the fuzz run's clang) join the list.
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
