#!/usr/bin/env bash
# Cross-builds the sign's programs and libraries for the board (32-bit ARM
# hard-float, arm-linux-gnueabihf) in the release configuration, warnings as
# errors, and runs under qemu-user the tests that prove the code on that
# architecture: the libraries, the protocol, the core, the communication
# subsystems, the link rules, the whole program's start and one display
# update.  The rest of the suite (web pages, controller glue, the other
# whole-program tests, fuzz replays) is the same code above these and runs
# natively under the sanitizers (scripts/test.sh).  No sanitizers here: they
# do not run under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-phase.sh

bash scripts/setup-armhf.sh

BUILD=${OVRA_ARMHF_BUILD:-build/armhf}
JOBS=${JOBS:-$(nproc)}
ARMHF_TESTS=(kt_test kt_socket_test json_test
  imaging_core_test imaging_datamatrix_test imaging_symbols_test imaging_svg_test imaging_text_test imaging_codec_test
  inkpanel_wire_test inkpanel_panelinfo_test inkpanel_framebuffer_test inkpanel_panel_test inkpanel_port_test
  inkpanel_demo_test layout_test pdfpages_test departures_test timetable_test dabtuner_test dabtuner_thread_test
  protocol_test protocol_testserver_test
  core_test core_services_test core_display_test core_config_test core_journal_test
  aux_test comm_calamity_test customer_events_test comm_dab_test jsonstream_test comm_kelos_test keys_test
  comm_mobile_test pcdi_test power_test comm_server_test comm_server_link_test comm_sound_test sync_test comm_test_test
  link_rules_test)
# Of the whole-program tests: the start and one display update.
PROGRAM_TESTS=(e2e_ovra_test e2e_display_update_test)
PROGRAM_CASES="OvraStart.*:DisplayUpdate.PngLayoutAndPdfReachBothPanelsAndTheProgramStopsCleanly"

ci_phase "armhf build"
# Release, as the board gets it.  Any warning fails the build: a
# printf-style format that does not match its argument here (int64_t or
# size_t against %ld, %lu) is silent on x86-64 but reads the wrong arguments
# on the board, and the optimiser's array-bounds checks see only this build.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-armhf.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DOVRA_SANITIZE=OFF -DOVRA_BUILD_TESTS=ON -DOVRA_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror
cmake --build "$BUILD" -j "$JOBS" --target ovra benchtool "${ARMHF_TESTS[@]}" "${PROGRAM_TESTS[@]}"

ci_phase "armhf tests"
# Tests that meet a limit of the emulator rather than of the code ask for this.
export OVRA_QEMU_USER=1
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -R "^($(IFS='|'; echo "${ARMHF_TESTS[*]}"))(_[0-9]+)?\$"
GTEST_FILTER=$PROGRAM_CASES \
  ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -R "^($(IFS='|'; echo "${PROGRAM_TESTS[*]}"))\$"
ci_phase
