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

# Whether a TCP socket of this network listens on the port.
listened() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v port="$hex" 'FNR > 1 && $4 == "0A" && substr($2, length($2) - 4) == port { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6
}

# The first port from $1 on that nothing listens on.
free_port() {
  local port=$1
  while listened "$port"; do port=$((port + 1)); done
  echo "$port"
}

# "tcp|udp address:port" for every listening TCP socket and every
# unconnected UDP socket the process $1 holds: its socket inodes in
# /proc/<pid>/fd, looked up in the socket tables of its network.
listeners() {
  local pid=$1 inodes
  inodes=$(find /proc/"$pid"/fd -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  awk -v inodes="$inodes" '
    function hex(s,   i, n) {
      n = 0
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1
      return n
    }
    # The kernel writes each 32-bit word of an address in the host (little-endian) order.
    function word(s) { return substr(s, 7, 2) substr(s, 5, 2) substr(s, 3, 2) substr(s, 1, 2) }
    function address(s,   w, i, out) {
      if (length(s) == 8) {
        w = word(s)
        return hex(substr(w, 1, 2)) "." hex(substr(w, 3, 2)) "." hex(substr(w, 5, 2)) "." hex(substr(w, 7, 2))
      }
      for (i = 0; i < 4; i++) {
        w = word(substr(s, 8 * i + 1, 8))
        out = out (i ? ":" : "") tolower(substr(w, 1, 4)) ":" tolower(substr(w, 5, 4))
      }
      return "[" out "]"
    }
    BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) mine[list[i]] = 1 }
    FNR == 1 { proto = FILENAME ~ /udp/ ? "udp" : "tcp"; next }
    !($10 in mine) { next }
    (proto == "tcp" && $4 == "0A") || (proto == "udp" && $4 == "07") {
      split($2, local, ":")
      print proto, address(local[1]) ":" hex(local[2])
    }' /proc/"$pid"/net/tcp /proc/"$pid"/net/tcp6 /proc/"$pid"/net/udp /proc/"$pid"/net/udp6
}
# 127.0.0.0/8, ::1 and the IPv4 loopback mapped into IPv6.
LOOPBACK='^(tcp|udp) (127\.[0-9.]+|\[0000:0000:0000:0000:0000:0000:0000:0001\]|\[0000:0000:0000:0000:0000:ffff:7f[0-9a-f]{2}:[0-9a-f]{4}\]):[0-9]+$'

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
  # The administration web serves the loopback address only, on the
  # unprivileged ports of the README's hand steps (the next free ones when
  # those are taken), and the demo keeps a message queue of its own, not
  # the device's /pkMsgIn.
  HTTPS_PORT=$(free_port 8443)
  HTTP_PORT=$(free_port 8080)
  echo "demo: ovra runs the slideshow on the simulated board (log: $LOG, panels: $OUT/panels)"
  OVRA_ROOT="$PWD/$OUT/root" OVRA_SIM_EPDC=0:1280x960:32,1:1280x960:33 OVRA_SIM_EPDC_OUT="$PWD/$OUT/panels" \
    OVRA_SIM_AUX=1 OVRA_SIM_MODEM=1 OVRA_WEB_ADDRESS=127.0.0.1 OVRA_WEB_PORTS="$HTTPS_PORT,$HTTP_PORT" \
    OVRA_MSG_QUEUE=/ovraDemo "$BUILD/bin/ovra" "-path$PWD/$OUT/work/" -sim >"$LOG" 2>&1 &
  PID=$!
  echo "demo: while it runs, open https://127.0.0.1:$HTTPS_PORT/ (its own certificate: $OUT/work/security/web_cert.pem;" \
    "log in as lu: README, hand step 4)"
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
  # Every socket the program listens on at any of the checks below.
  held=""
  deadline=$((SECONDS + ${OVRA_DEMO_SECONDS:-240}))
  # With OVRA_DEMO_KEEP=1 the program goes on serving once every check
  # passed, until Ctrl-C; the listener check goes on with it.
  kept=""
  while kill -0 "$PID" 2>/dev/null; do
    if [ "${#seen[@]}" -ge "${#slides[@]}" ] && [ "${#up[@]}" -ge "${#devices[@]}" ]; then
      [ "${OVRA_DEMO_KEEP:-0}" = 1 ] || break
      if [ -z "$kept" ]; then
        kept=1
        echo "demo: every slide was shown and both devices are up; ovra goes on serving" \
          "https://127.0.0.1:$HTTPS_PORT/ until Ctrl-C"
      fi
    elif [ "$SECONDS" -ge "$deadline" ]; then
      break
    fi
    sleep 1
    # (The program may have ended meanwhile: the checks below tell.)
    held+=$'\n'$(listeners "$PID" 2>/dev/null || true)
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

  # What the program listened on while it ran: the web ports on the
  # loopback address and nothing on any other address.
  held=$(sort -u <<<"$held" | grep . || true)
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
  outside=$(grep -Ev "$LOOPBACK" <<<"$held" | grep . || true)
  if [ -n "$outside" ]; then
    echo "demo: ovra listened outside the loopback address:" $outside >&2
    exit 1
  fi
  for port in "$HTTPS_PORT" "$HTTP_PORT"; do
    if ! grep -qx "tcp 127.0.0.1:$port" <<<"$held"; then
      echo "demo: ovra did not listen on 127.0.0.1:$port (it held: ${held:-nothing}); see $LOG" >&2
      exit 1
    fi
  done
  echo "demo: ovra listened on the loopback address only:" $held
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
