#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs the side-by-side comparisons with
# their peers; writes the Markdown table to docs/bench-results.md (or the
# path given) and prints it.
#   bash scripts/bench.sh [rounds] [table.md]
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
cmake --build "$BUILD" -j "$JOBS" --target bench_like_for_like bench_image_cli bench_sign_latency_memory ovra \
  bench_panel_road bench_svg_render
# On a shared machine the benchmarks keep to two cores (OVRA_BENCH_CPUS,
# taskset's list; empty: all), so both sides of a row see the same load.
CPUS=${OVRA_BENCH_CPUS-}
# The allocator's settings of the sign's second latency run.
KEEP_FREED=glibc.malloc.mmap_threshold=16777216:glibc.malloc.trim_threshold=33554432:glibc.malloc.arena_max=2
PIN=()
[ -n "$CPUS" ] && PIN=(taskset -c "$CPUS")

{
  echo "# Benchmarks against peers"
  echo
  echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs,"
  echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) (other work shares the machine);"
  echo "benchmarks pinned to CPUs: ${CPUS:-all}.  Compare the ratios, not the absolute times."
  echo "Release build, $(${CXX:-c++} --version | head -n1)."
  echo
} > "$TABLE.tmp"
"${PIN[@]}" "$BUILD/bin/bench_like_for_like" "$ROUNDS" "$TABLE.body"
cat "$TABLE.body" >> "$TABLE.tmp"
rm -f "$TABLE.body"
{
  echo
  echo "## The sign on the simulated board"
  echo
  echo "\`bench_sign_latency_memory\`: ovra with two simulated 1280x960 panels, the protocol test server"
  echo "as its central server; a 1280x1920 picture sent, then \"showFile\".  Transfer start: the refresh"
  echo "engine hands the first framebuffer to the e-paper library (target at most 100 ms).  Wall-clock"
  echo "milliseconds, load average now: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  echo "As the sign runs: a freed picture's pages go back to the system, except the pixel arrays of"
  echo "the decoded picture and the ports' parts, which the next picture of the same size reuses"
  echo "(kept within 24 MiB):"
  echo
  "${PIN[@]}" "$BUILD/bin/bench_sign_latency_memory" "$(( (ROUNDS + 1) / 2 ))" 12
  echo
  echo "The same with the C library's allocator keeping freed memory for the next picture"
  echo "(\`GLIBC_TUNABLES=$KEEP_FREED\`, which ovra then leaves as set): the rest of a new"
  echo "picture's working memory (the file's compressed rows, framebuffers) is no longer faulted in"
  echo "page by page either, at the cost of all freed memory held:"
  echo
  GLIBC_TUNABLES=$KEEP_FREED "${PIN[@]}" "$BUILD/bin/bench_sign_latency_memory" "$(( (ROUNDS + 1) / 2 ))" 12
} >> "$TABLE.tmp"
{
  echo
  echo "## The road and the SVG board, whole runs"
  echo
  echo "\`bench_panel_road\`: a PNG through grey, 16-level dither and the simulated panel's transfer and update,"
  echo "in-process, against ImageMagick's whole \`convert\` run (its start-up floor beside it, not taken off);"
  echo "heap peak and the process's peak resident set.  \`bench_svg_render\`: the SVG board to a PNG file,"
  echo "our command-line driver against \`rsvg-convert\`, both whole processes, both start-up floors shown."
  echo "Ratios: ours over the peer's."
  echo
  echo '```'
  "${PIN[@]}" "$BUILD/bin/bench_panel_road" --benchmark_counters_tabular=true 2>/dev/null | sed -n '/^Benchmark/,$p'
  "${PIN[@]}" "$BUILD/bin/bench_svg_render" --benchmark_counters_tabular=true 2>/dev/null | sed -n '/^Benchmark/,$p'
  echo '```'
} >> "$TABLE.tmp"
mv "$TABLE.tmp" "$TABLE"
echo "Table written to $TABLE"
