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
  # The program's fixed outside paths (heartbeat file, time zone link,
  # device nodes) lie below demo-out/root; a first run gets a small
  # configuration so that the start does not wait for one.
  mkdir -p "$OUT/work" "$OUT/root/tmp"
  # The download wrapper the remote retrieval runs lives in the work directory's "bin".
  install -D -m 0755 app/controller/program/bin/wrap_curl.sh "$OUT/work/bin/wrap_curl.sh"
  [ -f "$OUT/work/cfg.xml" ] || printf '<?xml version="1.0"?>\n<ovra>\n  <device timezone="UTC"/>\n</ovra>\n' > "$OUT/work/cfg.xml"
  echo "demo: ovra runs on the simulated board (heartbeat: $OUT/root/tmp/ovra.check); Ctrl-C stops it"
  OVRA_ROOT="$PWD/$OUT/root" exec "$BUILD/bin/ovra" "-path$PWD/$OUT/work/" -sim
elif [ -x "$BUILD/bin/panel_demo" ]; then
  exec "$BUILD/bin/panel_demo" "$PWD/$OUT"
else
  echo "demo: nothing to show yet; the build is at $BUILD"
fi
