#!/usr/bin/env bash
# Cross-builds everything for the board (32-bit ARM hard-float,
# arm-linux-gnueabihf) and runs every test on that architecture under
# qemu-user.  No sanitizers here: they do not run under qemu-user; the native
# test run (scripts/test.sh) has them.  Extra arguments go to ctest
# (e.g. -R kt_test).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-armhf.sh

BUILD=${OVRA_ARMHF_BUILD:-build/armhf}
JOBS=${JOBS:-$(nproc)}
# A printf-style format that does not match its argument here (int64_t or
# size_t against %ld, %lu) is silent on x86-64 but reads the wrong arguments
# on the board, so it fails this build.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-armhf.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DOVRA_SANITIZE=OFF -DOVRA_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS=-Werror=format -DCMAKE_CXX_FLAGS=-Werror=format
cmake --build "$BUILD" -j "$JOBS"

# Tests that meet a limit of the emulator rather than of the code ask for this.
export OVRA_QEMU_USER=1
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
