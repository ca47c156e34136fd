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

BENCH_ONLY_PACKAGES=(libvips-tools imagemagick poppler-utils)
bash scripts/setup.sh "${BENCH_ONLY_PACKAGES[@]}"

ROUNDS=${1:-15}
TABLE=${2:-docs/bench-results.md}
BUILD=${OVRA_BENCH_BUILD:-build/bench}
JOBS=${JOBS:-4}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=ON
cmake --build "$BUILD" -j "$JOBS" --target bench_like_for_like bench_image_cli

{
  echo "# Benchmarks against peers"
  echo
  echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs,"
  echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) (other work shares the machine)."
  echo "Release build, $(${CXX:-c++} --version | head -n1)."
  echo
} > "$TABLE.tmp"
"$BUILD/bin/bench_like_for_like" "$ROUNDS" "$TABLE.body"
cat "$TABLE.body" >> "$TABLE.tmp"
rm -f "$TABLE.body"
mv "$TABLE.tmp" "$TABLE"
echo "Table written to $TABLE"
