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
  # The demo's work directory: two simulated panels, tiled one above the
  # other, in slideshow mode over a PNG, a departure board and a PDF page.
  # The program's fixed outside paths (heartbeat file, time zone link,
  # device nodes) lie below demo-out/root, whose tmp/ and etc/ the program
  # writes to; there the simulated auxiliary radio module and modem put
  # their serial ports.
  mkdir -p "$OUT/root/tmp" "$OUT/root/etc" "$OUT/panels"
  rm -f "$OUT"/panels/*.png
  "$BUILD/bin/ovra_demo_setup" "$OUT/work" "$PWD"
  # The browser libraries, scripts and pictures of the web interface.
  bash scripts/install-web.sh "$OUT/work/web"
  # The download wrapper the remote retrieval runs lives in the work directory's "bin".
  install -D -m 0755 app/controller/program/bin/wrap_curl.sh "$OUT/work/bin/wrap_curl.sh"
  # So do the script speech engine's two scripts.
  install -D -m 0755 app/comm/sound/bin/aritts_prepare.sh "$OUT/work/bin/aritts_prepare.sh"
  install -D -m 0755 app/comm/sound/bin/aritts_play.sh "$OUT/work/bin/aritts_play.sh"
  LOG="$OUT/ovra.log"
  echo "demo: ovra runs the slideshow on the simulated board (log: $LOG, panels: $OUT/panels)"
  OVRA_ROOT="$PWD/$OUT/root" OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33 OVRA_SIM_EPDC_OUT="$PWD/$OUT/panels" \
    OVRA_SIM_AUX=1 OVRA_SIM_MODEM=1 "$BUILD/bin/ovra" "-path$PWD/$OUT/work/" -sim >"$LOG" 2>&1 &
  PID=$!
  trap 'kill -TERM "$PID" 2>/dev/null || true' INT TERM

  # The program keeps the panels' pictures of each update as
  # panels/<slide>_panel<port>.png, taken when that update ended.
  slides=(b_station.png c_departures.xrt a_page.pdf)
  # The log lines that tell the auxiliary radio module and the modem are up.
  declare -A devices=(
    ["the auxiliary controller talks to its radio module"]="axx : notify 'on ready'"
    ["the modem unlocked its SIM and found the network"]="umts: start daemon -> idle"
  )
  declare -A seen=() up=()
  deadline=$((SECONDS + ${OVRA_DEMO_SECONDS:-240}))
  while { [ "${#seen[@]}" -lt "${#slides[@]}" ] || [ "${#up[@]}" -lt "${#devices[@]}" ]; } &&
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$PID" 2>/dev/null; do
    sleep 1
    for device in "${!devices[@]}"; do
      [ -z "${up[$device]:-}" ] || continue
      grep -qF "${devices[$device]}" "$LOG" || continue
      up[$device]=1
      echo "demo: $device"
    done
    for slide in "${slides[@]}"; do
      [ -z "${seen[$slide]:-}" ] || continue
      [ -f "$OUT/panels/${slide}_panel0.png" ] && [ -f "$OUT/panels/${slide}_panel1.png" ] || continue
      seen[$slide]=1
      echo "demo: $slide shown on both panels ($OUT/panels/${slide}_panel0.png, ..._panel1.png)"
    done
  done

  kill -TERM "$PID" 2>/dev/null || true
  status=0
  wait "$PID" || status=$?
  if [ "${#seen[@]}" -lt "${#slides[@]}" ]; then
    echo "demo: not every slide was shown; see $LOG" >&2
    exit 1
  fi
  if [ "${#up[@]}" -lt "${#devices[@]}" ]; then
    echo "demo: the auxiliary radio module or the modem did not come up; see $LOG" >&2
    exit 1
  fi
  if [ "$status" -ne 0 ] || ! tr -d '\r' <"$LOG" | grep -qx '.*prxy: deleted'; then
    echo "demo: ovra did not stop cleanly (status $status); see $LOG" >&2
    exit 1
  fi
  echo "demo: ovra stopped cleanly"
elif [ -x "$BUILD/bin/panel_demo" ]; then
  exec "$BUILD/bin/panel_demo" "$PWD/$OUT"
else
  echo "demo: nothing to show yet; the build is at $BUILD"
fi
