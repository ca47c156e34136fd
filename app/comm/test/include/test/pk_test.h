#pragma once
// The production test of the e-paper controller boards: in the program's
// e-paper test mode the controller creates this thread, which guides the
// worker at the test jig through one board after the other (see
// test/epdc_bench.h) every 190 ms.
#include "kt/tString.h"
#include "kt/tThread.h"
#include "test/epdc_bench.h"

struct tstPkGeneralMethods;

class pk_test : public tThread {
public:
    // methods: the controller's table, for the life of the test.  Writes
    // the two test pictures into the work directory and starts the thread;
    // logPath is the test log on the bench.
    pk_test(tstPkGeneralMethods* methods, const tString& logPath);
    ~pk_test() override;

    // The display road's report of a finished update of the test (device
    // event 8, update source 22).
    void notifyUpdate(const tString& id, bool ok, const tStringList& errors);

protected:
    int loop() override;

private:
    epdctest::tEpdcBench bench_;
};
