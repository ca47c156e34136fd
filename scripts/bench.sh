#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the side-by-side comparisons with
# their peers; writes the Markdown table to docs/bench-results.md (or the
# path given) and prints it.
#   bash scripts/bench.sh [rounds] [table.md]
# Each row's ratio is set beside that of the table the run replaces (the
# earlier run of this script), and a row whose ratio moved by more than 15%
# says so; run the script twice to compare two runs of one machine state.
# The peers' command-line tools are needed only here, so they are installed
# here and not by the CI set-up; the libraries the benchmarks link at build
# time come from scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH_ONLY_PACKAGES=(libvips-tools libvips-dev libjpeg-turbo-progs imagemagick poppler-utils)
bash scripts/setup.sh "${BENCH_ONLY_PACKAGES[@]}"

ROUNDS=${1:-15}
TABLE=${2:-docs/bench-results.md}
BUILD=${OVRA_BENCH_BUILD:-build/bench}
JOBS=${JOBS:-4}
# Tests on: the sign's benchmark drives the program through the
# whole-program test support.  Only the named targets are built.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_BUILD_TESTS=ON -DOVRA_BUILD_BENCH=ON
cmake --build "$BUILD" -j "$JOBS" --target bench_like_for_like bench_image_cli bench_pdf_cli bench_panel_road_cli \
  bench_sign_latency_memory ovra
# On a shared machine the benchmarks keep to two cores (OVRA_BENCH_CPUS,
# taskset's list; empty: all), so both sides of a row see the same load.
CPUS=${OVRA_BENCH_CPUS-}
# The allocator's settings of the sign's second latency run.
KEEP_FREED=glibc.malloc.mmap_threshold=16777216:glibc.malloc.trim_threshold=33554432:glibc.malloc.arena_max=2
PIN=()
[ -n "$CPUS" ] && PIN=(taskset -c "$CPUS")

# The table this run replaces: its ratios stand beside the new ones.  The
# run's parts wait in the build directory until the table is whole.
PREVIOUS=$BUILD/bench-previous.md
BODY=$BUILD/bench-body.md
if [ -f "$TABLE" ]; then
  cp "$TABLE" "$PREVIOUS"
  export OVRA_BENCH_PREVIOUS=$PREVIOUS
  EARLIER=$(sed -n 's/^Written by `scripts\/bench.sh` on \([^,]*\),.*/\1/p' "$PREVIOUS" | head -n1)
else
  rm -f "$PREVIOUS"
  EARLIER=""
fi

# The whole machine's busy share (all cores, every process) between two
# readings of /proc/stat.
cpu_ticks() { awk '/^cpu /{print $2+$3+$4+$7+$8+$9, $2+$3+$4+$5+$6+$7+$8+$9}' /proc/stat; }
read -r BUSY0 TOTAL0 < <(cpu_ticks)
LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
STARTED=$(date -u '+%Y-%m-%d %H:%M UTC')
COMPILER=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD/CMakeCache.txt")

"${PIN[@]}" "$BUILD/bin/bench_like_for_like" "$ROUNDS" "$BODY"
{
  echo
  echo "## The sign on the simulated board"
  echo
  echo "\`bench_sign_latency_memory\`: ovra with two simulated 1280x960 panels, the protocol test server"
  echo "as its central server; a 1280x1920 picture sent, then \"showFile\".  Transfer start: the refresh"
  echo "engine hands the first framebuffer of that task's picture to the e-paper library (the first"
  echo "such line after the one with which the engine takes the task; target at most 100 ms).  The first"
  echo "picture after start is measured on several starts of ovra.  Wall-clock milliseconds, load"
  echo "average now: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  echo "As the sign runs: a freed picture's pages go back to the system, except the pixel arrays of"
  echo "the decoded picture and the ports' parts, which the next picture of the same size reuses"
  echo "(kept within 24 MiB):"
  echo
  "${PIN[@]}" "$BUILD/bin/bench_sign_latency_memory" "$(( (ROUNDS + 1) / 2 ))" 12 7
  echo
  echo "The same with the C library's allocator keeping freed memory for the next picture"
  echo "(\`GLIBC_TUNABLES=$KEEP_FREED\`, which ovra then leaves as set): the rest of a new"
  echo "picture's working memory (the file's compressed rows, framebuffers) is no longer faulted in"
  echo "page by page either, at the cost of all freed memory held:"
  echo
  GLIBC_TUNABLES=$KEEP_FREED "${PIN[@]}" "$BUILD/bin/bench_sign_latency_memory" "$(( (ROUNDS + 1) / 2 ))" 12 7
} >> "$BODY"

read -r BUSY1 TOTAL1 < <(cpu_ticks)
{
  echo "# Benchmarks against peers"
  echo
  echo "Written by \`scripts/bench.sh\` on $STARTED, $(nproc) CPUs, benchmarks pinned to CPUs: ${CPUS:-all}."
  echo "Load on the machine (other work shares it): load average $LOAD_BEFORE before the run and"
  echo "$(cut -d' ' -f1-3 /proc/loadavg) after it; all $(nproc) CPUs were $(( TOTAL1 > TOTAL0 ? 100 * (BUSY1 - BUSY0) / (TOTAL1 - TOTAL0) : 0 ))% busy during the run"
  echo "(this run's own work included).  Compare the ratios, not the absolute times."
  echo "Release build, $("$COMPILER" --version | head -n1)."
  if [ -n "$EARLIER" ]; then
    echo "Earlier run's ratio: that of the table this one replaced (written on $EARLIER)."
  else
    echo "No earlier table: the earlier run's ratios are missing."
  fi
  echo
  cat "$BODY"
} > "$BUILD/bench-table.md"
rm -f "$BODY" "$PREVIOUS"
mv "$BUILD/bench-table.md" "$TABLE"
echo "Table written to $TABLE"
