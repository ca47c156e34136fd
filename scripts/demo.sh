#!/usr/bin/env bash
# Sets up, builds and runs the system's main job on simulated hardware.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD=${OVRA_BUILD:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$(nproc)"

OUT=${OVRA_DEMO_DIR:-demo-out}
mkdir -p "$OUT"
if [ -x "$BUILD/bin/ovra" ]; then
  exec "$BUILD/bin/ovra" -path "$PWD/$OUT/work/" -sim "$PWD/$OUT"
elif [ -x "$BUILD/bin/panel_demo" ]; then
  exec "$BUILD/bin/panel_demo" "$PWD/$OUT"
else
  echo "demo: nothing to show yet; the build is at $BUILD"
fi
