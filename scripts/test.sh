#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test, then the library tests under ThreadSanitizer.  Any
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-phase.sh

bash scripts/setup.sh

BUILD=${OVRA_TEST_BUILD:-build/test}
JOBS=${JOBS:-$(nproc)}
# Tests mostly wait for the program under test (on 2 cores the suite keeps
# only about 1.2 of them busy at 4 tests at a time), so a small machine runs
# three tests a core, up to 8 (their time-outs scale with
# OVRA_TEST_TIME_SCALE, which .ci/run sets from the cores).
TEST_JOBS=${TEST_JOBS:-$((JOBS >= 8 ? JOBS : (3 * JOBS < 8 ? 3 * JOBS : 8)))}
# clang compiles this tree in about half the time GCC takes; the GCC build
# with warnings as errors is the armhf leg's.  The same build holds the
# libFuzzer programs the fuzz run below uses (OVRA_FUZZ).
bash scripts/setup.sh clang libclang-rt-dev
export CC=clang CXX=clang++
# Both sanitizer builds compile a target's sources in batches (unity
# builds): each batch parses the shared headers (GoogleTest, the standard
# library) once instead of once a file, which takes most of the compile
# time off.  Names local to a file must therefore differ between the files
# of one target.
UNITY=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
ci_phase "asan build"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVRA_SANITIZE=ON -DOVRA_BUILD_TESTS=ON -DOVRA_FUZZ=ON "${UNITY[@]}"
cmake --build "$BUILD" -j "$JOBS"

ci_phase "asan tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD" --output-on-failure -j "$TEST_JOBS"

# The tests of every library and of code that runs its own threads or uses
# sockets, again under ThreadSanitizer in a build directory of their own.  Add
# a test here when its code starts threads or is shared between them.  A
# test run in shards (name_1, name_2, ...) is named once.
TSAN_BUILD=${OVRA_TSAN_BUILD:-build/tsan}
TSAN_TESTS=(kt_test auxradio_test aux_test kt_socket_test protocol_test protocol_testserver_test comm_server_link_test controller_server_link_test
  departures_test timetable_test layout_test pdfpages_test dabtuner_test
  imaging_core_test imaging_datamatrix_test imaging_symbols_test imaging_svg_test imaging_text_test imaging_pixel_keeper_test
  imaging_codec_test inkpanel_wire_test inkpanel_panelinfo_test inkpanel_framebuffer_test inkpanel_panel_test
  inkpanel_port_test inkpanel_demo_test dabtuner_thread_test core_services_test benchtool_test core_config_test
  core_journal_test web_server_test
  pkgpio_test netsetup_test handsense_test controller_test e2e_ovra_test refresh_test e2e_display_update_test
  fbc_test lcd_test scheduler_test e2e_slideshow_demo_test
  sync_test e2e_sync_test
  comm_sound_test keys_test power_test
  comm_kelos_test comm_test_test
  pcdi_test e2e_pcdi_test e2e_links_test
  web_server_test web_core_test e2e_web_test
  e2e_startup_test
  comm_mobile_test modemsim_test e2e_sim_devices_test
  comm_dab_test comm_calamity_test controller_dab_test e2e_dab_test
  web_test_page_test e2e_test_page_test
  web_status_dab_test
  web_status_network_test e2e_schedule_page_test)
ci_phase "tsan build"
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOVRA_TSAN=ON -DOVRA_BUILD_TESTS=ON -DOVRA_BUILD_BENCH=OFF \
  "${UNITY[@]}"
cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_TESTS[@]}"
ci_phase "tsan tests"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir "$TSAN_BUILD" --output-on-failure -j "$TEST_JOBS" -R "^($(IFS='|'; echo "${TSAN_TESTS[*]}"))(_[0-9]+)?\$"
ci_phase

# A short libFuzzer run of every fuzz target (fuzz/), in seconds in all, with
# the programs of the test build.
OVRA_FUZZ_BUILD="$BUILD" bash scripts/fuzz.sh "${OVRA_FUZZ_SECONDS:-180}"
