#pragma once
// "/ajaxTest": the test page's channel to the running sign.  test=1 is the
// page script's poll: it hands over the waveform, temperature simulation,
// debug, identify and forced-heating controls (a missing one counts with
// its default) and answers the heating and line states; test=2 to 7 switch
// one line of the board each; the trace levels present are taken from
// every request.  Only users with the test right
// reach any of it.
#include <mutex>

#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webcore/web_test_calls.h"

class tWebQuery;

class pk_wjx_test : public tWebAjax, public pk_generic {
public:
    // methods: the controller's table, which outlives the server.
    pk_wjx_test(pk_proxy* owner, tstPkGeneralMethods* methods, const tWebTestCalls& calls);

    tString handleAjax(const char* query, mg_connection* conn) override;
    // The request of a user who holds the test right.
    tString answer(const char* query);

private:
    void takeTraceLevels(const tWebQuery& q);
    tString poll(const tWebQuery& q);
    void switchLine(int test, const tWebQuery& q);
    // Hands value to the store when it differs from the stored one, logs
    // the change with format (if any) and is true: also when the store
    // keeps its old value because value is out of range.
    bool takeInt(int value, teCfgVlaueInt index, const char* format);
    bool heatingRuns(bool* on12V, bool* on230V) const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this object
    tWebTestCalls calls_;
    // Two requests may run at once: each one's reading, comparing and
    // storing of the settings and of the two modes below is one step.
    std::mutex lock_;
    bool debug_ = false;  // the debug mode last handed to the controller
};
