#pragma once
// The bench test of one e-paper controller board (the board under test) on
// the test jig, one pass at a time: the worker removes the board and
// inserts the next one, its extra power draw is measured with the e-paper
// supply switched on, two test pictures are shown and a verdict given.
// Prompts and results are German, for the worker at the bench; each goes
// to the program log and as a CR LF line to the test log.
//
// The passes run on one thread; the display road's reports may arrive on
// another.
#include <cstdint>
#include <mutex>
#include <vector>

#include "kt/tString.h"
#include "kt/tTime.h"

struct tstPkGeneralMethods;

namespace epdctest {

enum teState : int {
    ST_IDLE = 0,          // supply off, waiting for a board
    ST_REMOVE = 1,        // asked to remove the board
    ST_INSERT = 2,        // asked to insert the next one; baseline samples
    ST_MEASURE = 3,       // supply on, samples of the board's draw
    ST_IMAGE1 = 4,        // first picture shown, waiting for its update
    ST_IMAGE2 = 5,        // second picture shown, waiting for its update
};

class tEpdcBench {
public:
    static constexpr const char* kImage1Id = "epdc_test_1";
    static constexpr const char* kImage2Id = "epdc_test_2";
    static constexpr size_t kSamples = 20;

    // methods: the controller's table, for the life of the bench (slots 2,
    // 5, 28, 119).  logPath: the test log the lines are appended to.
    tEpdcBench(tstPkGeneralMethods* methods, tString logPath);

    // Enters state 0.
    void begin();
    // One pass of the state machine.
    void step();
    // A display update of the test finished (any thread).
    void notifyUpdate(const tString& id, bool ok, const tStringList& errors);

    teState state() const { return state_; }

    // The line logged as "test: <line>" and appended to the test log.
    void prnt(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    enum teResult { RESULT_PENDING = 0, RESULT_OK = 1, RESULT_FAILED = 2 };

    void changeState(teState next);
    bool dut_connected();
    void getPower();
    int64_t powerMean() const;
    void printErrorList(const tStringList& errors);
    void showImage(const char* file, bool clearScreen, const char* id);
    // The update result, and its errors when it failed, read once.
    teResult takeResult(tStringList* errors);
    void appendToLog(const tString& line);

    tstPkGeneralMethods* methods_;  // the controller's, see the constructor
    const tString logPath_;
    std::mutex logLock_;  // lines from the pass and from a report stay whole

    // The pass's own (one thread).
    teState state_ = ST_IDLE;
    int64_t baseline_mW_ = 0;
    std::vector<int64_t> samples_mW_;
    tTimeout timeout_{tTimeout::SECONDS};

    std::mutex resultLock_;
    teResult result_ = RESULT_PENDING;  // guarded by resultLock_
    tStringList errors_;                // guarded by resultLock_
    bool aborted_ = false;              // a report with a wrong id; guarded by resultLock_
};

} // namespace epdctest
