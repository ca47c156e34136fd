#!/usr/bin/env bash
# Builds the libFuzzer targets (image loaders, protocol; fuzz/) with clang and runs
# each one for a while on a copy of its seed corpus.  Any crash, sanitizer
# report, leak or time-out fails the run; the input is kept under build/fuzz.
#   scripts/fuzz.sh [seconds per target, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=${1:-15}

# clang and its fuzzer runtime (only the fuzz targets need them).
bash scripts/setup.sh clang libclang-rt-dev

BUILD=${OVRA_FUZZ_BUILD:-build/fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for format in png jpeg bmp pgm protocol_message protocol_stream; do
  corpus="$BUILD/corpus/$format"
  mkdir -p "$corpus"
  echo "fuzz: $format loader for ${SECONDS_PER_TARGET} s"
  "$BUILD/bin/fuzz_${format}_load" "$corpus" "fuzz/corpus/$format" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=1 -print_final_stats=0 -artifact_prefix="$BUILD/crash-$format-" 2>"$BUILD/$format.log" \
    || { tail -60 "$BUILD/$format.log"; echo "fuzz: $format loader FAILED"; exit 1; }
  grep -E "^Done|DONE" "$BUILD/$format.log" | tail -1 || true
done
