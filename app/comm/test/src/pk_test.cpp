/*
 * Runs the bench on its own thread. The constructor writes both pictures into the controller's
 * work directory, puts the bench in idle and then starts the thread. loop runs one pass and waits
 * 190 ms. notifyUpdate passes reports from the display road's thread on to the bench.
 */
#include "test/pk_test.h"

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "test/test_images.h"

namespace {
constexpr int kPassMs = 190;
constexpr int kStopWaitMs = 570;
} // namespace

pk_test::pk_test(tstPkGeneralMethods* methods, const tString& logPath)
    : tThread(false, "test"), bench_(methods, logPath) {
    dfi_ovra_log("test: initialzed");
    const tString workDir = methods->workDir ? methods->workDir() : tString();
    epdctest::writeTestImages(workDir, workDir + "fonts/courbd.ttf");
    bench_.begin();
    start();
}

pk_test::~pk_test() { stopAndWaitForExit(kStopWaitMs); }

void pk_test::notifyUpdate(const tString& id, bool ok, const tStringList& errors) {
    bench_.notifyUpdate(id, ok, errors);
}

int pk_test::loop() {
    bench_.step();
    stayIdle(kPassMs);
    return 1;
}
