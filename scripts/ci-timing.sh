#!/usr/bin/env bash
# Times .ci/run as the smallest machine CI accepts runs it: a fresh clone of
# the committed state, an empty compiler cache (CCACHE_DIR of its own), two
# cores (taskset).  Every phase's wall and CPU time goes into the table of
# docs/ci.md, with the conditions of the run; the run's own output is kept
# beside the clone.
#   scripts/ci-timing.sh [cpu list for taskset, default 0,1]
# Run it on a machine nothing else loads: other work on the same cores
# counts into the wall times.
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$PWD
CPUS=${1:-0,1}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/ovra-ci-timing.XXXXXX")
git clone -q --no-local "$REPO" "$WORK/src"
mkdir "$WORK/ccache"
LOG="$WORK/run.log"
commit=$(git -C "$WORK/src" rev-parse --short HEAD)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u '+%Y-%m-%d %H:%M UTC')
echo "ci-timing: .ci/run of $commit on cpus $CPUS, output in $LOG"

status=0
(cd "$WORK/src" && CCACHE_DIR="$WORK/ccache" taskset -c "$CPUS" .ci/run) >"$LOG" 2>&1 || status=$?
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
result=green
[ "$status" -eq 0 ] || result="red (exit $status: $(grep -m1 -E '^ci: this machine|FAILED|Failed' "$LOG" || tail -1 "$LOG"))"

# "ci-phase: <name> wall <s> s cpu <s> s ..." lines of the run.
table=$(awk '
  /^ci-phase: .* wall [0-9]+ s cpu [0-9]+ s/ {
    line = $0
    sub(/^ci-phase: /, "", line)
    name = line; sub(/ wall .*/, "", name)
    wall = line; sub(/.* wall /, "", wall); sub(/ s cpu.*/, "", wall)
    cpu = line; sub(/.* cpu /, "", cpu); sub(/ s.*/, "", cpu)
    printf "| %s | %.1f | %.1f |\n", name, wall / 60, cpu / 60
    tw += wall; tc += cpu
  }
  END { printf "| **all phases** | **%.1f** | **%.1f** |\n", tw / 60, tc / 60 }' "$LOG")

cores=$(taskset -c "$CPUS" nproc)
section=$(cat <<EOF
<!-- ci-timing begin -->
Measured by \`scripts/ci-timing.sh\` on $started: commit $commit, fresh clone,
empty compiler cache, \`taskset -c $CPUS\` ($cores cores of $(nproc)), load
average before $load_before and after $load_after.  Result: $result.

| phase | wall (min) | CPU (min) |
|---|---|---|
$table
<!-- ci-timing end -->
EOF
)

DOC="$REPO/docs/ci.md"
SECTION="$section" python3 - "$DOC" <<'PY'
import os, re, sys
path = sys.argv[1]
text = open(path).read()
new = os.environ["SECTION"]
pattern = re.compile(r"<!-- ci-timing begin -->.*?<!-- ci-timing end -->", re.S)
text = pattern.sub(lambda _: new, text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + new + "\n"
open(path, "w").write(text)
PY
echo "ci-timing: $result; table written to docs/ci.md"
[ "$status" -eq 0 ]
