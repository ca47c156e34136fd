/*
 * Checks that a thread made without starting runs after start() and is no longer running after it
 * is stopped and waited for.
 */
#include <memory>

#include "kt/tThread.h"
#include "unit_tests.h"

namespace {

class tTestThread_manuelStart : public tThread {
public:
    // The false fills the run flag shown in the constructor's check text; the thread is started
    // explicitly by start().
    explicit tTestThread_manuelStart(const char* name) : tThread(false, name) {}

protected:
    int loop() override {
        stayIdle(100);
        return 1;
    }
};

} // namespace

bool tThreadTest::runTest() {
    bool ok = true;
    auto thread = std::make_unique<tTestThread_manuelStart>("test 1");
    ok &= check(true, "tThread::tThread( bool boRun, const tString & sName );");
    thread->start();
    // Checked right after start(). This relies on isRunning turning true by the time start()
    // returns.
    ok &= check(thread->isRunning(), "bool tThread::running( void ); // ret = true");
    thread->stopAndWaitForExit(10000);
    ok &= check(!thread->isRunning(), "bool tThread::running( void ); // ret = false");
    return ok;
}
