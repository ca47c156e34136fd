#!/usr/bin/env bash
# Builds every libFuzzer target of fuzz/ (the whole tree with clang,
# OVRA_FUZZ=ON: coverage instrumentation, AddressSanitizer and UBSan; in
# OVRA_FUZZ_BUILD, default build/fuzz, or in the build named there when it
# already has them, as the sanitizer test build does) and runs them on copies of their seed corpora, as many at a time as there are
# cores (JOBS), for a fixed time in all that the targets share equally.  Any
# crash, sanitizer report, leak or time-out fails the run; the input is kept
# under the build directory.
#   scripts/fuzz.sh [seconds in all, default 180]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-phase.sh

TOTAL_SECONDS=${1:-180}
JOBS=${JOBS:-$(nproc)}

# clang and its fuzzer runtime (only the fuzz targets need them).
bash scripts/setup.sh clang libclang-rt-dev

BUILD=${OVRA_FUZZ_BUILD:-build/fuzz}
# A build directory configured from another source directory (the fuzz
# targets were once a project of their own) cannot be reused.
if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD"
fi

ci_phase "fuzz build"
# A build directory that already holds the fuzz programs (the sanitizer
# test build of scripts/test.sh) keeps its configuration.
if ! grep -qx "OVRA_FUZZ:BOOL=ON" "$BUILD/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOVRA_FUZZ=ON -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target ovra_fuzzers

ci_phase "fuzz run"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# fuzzers.txt: one line per target, "<program> <seed corpus>".
mapfile -t TARGETS <"$BUILD/fuzzers.txt"
# Each target's share of the cores' time; a few seconds at least, or
# libFuzzer barely gets past reading the corpus.
SECONDS_PER_TARGET=$((TOTAL_SECONDS * JOBS / ${#TARGETS[@]}))
[ "$SECONDS_PER_TARGET" -ge 5 ] || SECONDS_PER_TARGET=5
FAILED="$BUILD/fuzz-failed.txt"
: >"$FAILED"
echo "fuzz: ${#TARGETS[@]} targets, ${JOBS} at a time, ${SECONDS_PER_TARGET} s each"

# One target; a failure is noted in FAILED (the runs go on in parallel).
fuzz_target() {
  local target=$1 seeds=$2
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  "$BUILD/bin/$target" "$corpus" "$seeds" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=320 -max_len=65536 \
    -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$BUILD/crash-$target-" \
    </dev/null 2>"$BUILD/$target.log" \
    || { echo "$target" >>"$FAILED"; echo "fuzz: $target FAILED"; return 0; }
  echo "fuzz: $target: $(grep -E "^Done|DONE" "$BUILD/$target.log" | tail -1)"
}

for line in "${TARGETS[@]}"; do
  read -r target seeds <<<"$line"
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
    wait -n || true
  done
  fuzz_target "$target" "$seeds" &
done
wait
ci_phase

if [ -s "$FAILED" ]; then
  while read -r target; do
    echo "---- $target ----"
    tail -60 "$BUILD/$target.log"
  done <"$FAILED"
  echo "fuzz: failed: $(tr '\n' ' ' <"$FAILED")"
  exit 1
fi
