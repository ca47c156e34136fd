#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libfreetype-dev libpng-dev liblodepng-dev libjpeg-dev
  libqrencode-dev zlib1g-dev libdeflate-dev libspng-dev libutf8proc-dev libcjson-dev
  libasound2-dev libespeak-ng-dev espeak-ng-data libusb-1.0-0-dev libpoppler-cpp-dev poppler-utils libcivetweb-dev libssl-dev
  fonts-dejavu-core dmtx-utils zbar-tools imagemagick librsvg2-bin
  curl p7zip-full wrk civetweb
  espeak-ng alsa-utils sox
  libjs-jquery libjs-jquery-ui libjs-chart.js nodejs chromium
  wpasupplicant
  # The threads' stacks of a program a test finds stuck.
  gdb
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

# Debian's nodejs comes without npm; a nodejs that brings its own keeps it.
if ! command -v npm >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends npm
fi

# The browser libraries Debian does not package and the browser tests'
# driver, at the versions of their lock files; skipped while the installed
# set matches the lock file.
cd "$(dirname "$0")/.."
for dir in app/web/assets tests/browser; do
  if ! [ "$dir/node_modules/.package-lock.json" -nt "$dir/package-lock.json" ]; then
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline)
  fi
done
