#!/usr/bin/env bash
# Browser tests of the web interface: Debian's Chromium, driven headless by
# playwright-core, against ovra running on the simulated board with a web
# directory laid out by scripts/install-web.sh.
#   tests/browser/run.sh <directory of the ovra program>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BIN=${1:?usage: run.sh OVRA_BINARY_DIRECTORY}
# Tests that need a sign of their own start it from here.
export OVRA_BIN="$BIN"

TMP=$(mktemp -d)
PID=""
cleanup() {
  if [ -n "$PID" ]; then
    kill -TERM "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT

USER_NAME=op
PASSWORD=op-Pass1
# The maker's service account (role 73) sees every configuration section.
TECH_NAME=tech
TECH_PASSWORD=tech-Pass1
# The network page writes the interfaces file below the root.
mkdir -p "$TMP/root/tmp" "$TMP/root/etc/network" "$TMP/work"
# A stored SHA-1 is the legacy form the users store still takes.
HASH=$(printf %s "$PASSWORD" | sha1sum | cut -d' ' -f1)
TECH_HASH=$(printf %s "$TECH_PASSWORD" | sha1sum | cut -d' ' -f1)
cat >"$TMP/work/cfg.xml" <<XML
<?xml version="1.0"?><ovra><serverConnection ena="false"/><users><user name="$USER_NAME" role="2" rights="16777215" pwMatchRules="true" passphraseCipher="$HASH"/><user name="$TECH_NAME" role="73" rights="16777215" pwMatchRules="true" passphraseCipher="$TECH_HASH"/></users></ovra>
XML
bash "$REPO/scripts/install-web.sh" "$TMP/work/web"

PORT=$(node --input-type=module -e "import { freePort } from '$HERE/free_port.mjs'; console.log(await freePort());")
OVRA_ROOT="$TMP/root" OVRA_CFG_WAIT_MS=1000 OVRA_SIM_BOARD=1 OVRA_WEB_PORTS="$PORT" OVRA_WEB_FRAME_TEST=1 \
  "$BIN/ovra" "-path$TMP/work/" >"$TMP/ovra.log" 2>&1 &
PID=$!

# The start may take long on a small machine (time-outs scale as in the
# tests, time_scale.mjs).
deadline=$((SECONDS + 120 * ${OVRA_TEST_TIME_SCALE:-1}))
until grep -q "web : start web server ... o.k." "$TMP/ovra.log"; do
  if ! kill -0 "$PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "browser tests: ovra did not start its web server" >&2
    cat "$TMP/ovra.log" >&2
    exit 1
  fi
  sleep 0.2
done

# The commissioning test reads the board record the sign writes there.
export OVRA_WORK="$TMP/work"
status=0
# The test files share one sign (its footer messages, its board record):
# one file at a time.  Each test has its time limit (time_limit.mjs), each
# file one above them; a file whose tests are over ends even if a step that
# ran into its limit still waits.
FILE_MS=$(node --input-type=module -e "import { kFileMs } from '$HERE/time_limit.mjs'; console.log(kFileMs);")
OVRA_URL="https://127.0.0.1:$PORT" NODE_EXTRA_CA_CERTS="$TMP/work/security/web_cert.pem" OVRA_USER="$USER_NAME" OVRA_PASSWORD="$PASSWORD" \
  OVRA_TECH_USER="$TECH_NAME" OVRA_TECH_PASSWORD="$TECH_PASSWORD" OVRA_LOG="$TMP/ovra.log" OVRA_PID="$PID" \
  node --test --test-concurrency=1 --test-timeout="$FILE_MS" --test-force-exit "$HERE"/*.test.mjs || status=$?
if [ "$status" -ne 0 ]; then
  echo "---- ovra output (last lines) ----" >&2
  tail -n 60 "$TMP/ovra.log" >&2
fi
exit "$status"
