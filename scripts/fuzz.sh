#!/usr/bin/env bash
# Builds every libFuzzer target of fuzz/ (the whole tree with clang,
# OVRA_FUZZ=ON: coverage instrumentation, AddressSanitizer and UBSan) and
# runs each one for a while on a copy of its seed corpus.  Any crash,
# sanitizer report, leak or time-out fails the run; the input is kept under
# the build directory.
#   scripts/fuzz.sh [seconds per target, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=${1:-15}

# clang and its fuzzer runtime (only the fuzz targets need them).
bash scripts/setup.sh clang libclang-rt-dev

BUILD=${OVRA_FUZZ_BUILD:-build/fuzz}
# A build directory configured from another source directory (the fuzz
# targets were once a project of their own) cannot be reused.
if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD"
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOVRA_FUZZ=ON -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target ovra_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# fuzzers.txt: one line per target, "<program> <seed corpus>".
while read -r target seeds; do
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for ${SECONDS_PER_TARGET} s"
  "$BUILD/bin/$target" "$corpus" "$seeds" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$BUILD/crash-$target-" \
    </dev/null 2>"$BUILD/$target.log" \
    || { tail -60 "$BUILD/$target.log"; echo "fuzz: $target FAILED"; exit 1; }
  grep -E "^Done|DONE" "$BUILD/$target.log" | tail -1 || true
done < "$BUILD/fuzzers.txt"
