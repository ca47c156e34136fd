#pragma once
// The sign's own watch over the link: a request every interval, each to be
// answered with its id within one and a half intervals, or the link is
// given up and the fall-back runs.  Ids run 1 to 100 and start again at 1.
//
// Lives on the interface's thread only; it decides, the interface sends
// and closes.
#include <cstdint>

#include "kt/tString.h"
#include "kt/tTime.h"

class tJson;

class tKeepAlive {
public:
    enum teState : int { KA_OFF = 0, KA_START, KA_WAITING, KA_ANSWERED, KA_TIMEOUT };
    // What the interface is to do at the end of a pass.
    enum class Step { Nothing, SendRequest, CloseWithFallback };

    static constexpr uint32_t kInterval_s = 60;
    static constexpr uint8_t kLastId = 100;
    // An early request is made only when the deadline is this close.
    static constexpr int64_t kEarlyWithin_s = 50;

    // log receives every line (without the interface's tag); may be null.
    explicit tKeepAlive(void (*log)(const tString&));

    void changeState(int state);
    // The connection went down: no request is due any more.
    void stop();
    // An answer of the customer system.
    void answer(const tJson& response);
    // One pass; requestNow asks for a request before its time (the
    // customer system just got much to read and may be slow to answer).
    Step pass(bool requestNow);

    int state() const { return state_; }
    uint8_t requestId() const { return id_; }
    // Seconds left to answer: -1 while off, 0 after the time-out.
    int64_t secondsLeft() const;

private:
    void armNextRequest();
    void log(const tString& line) const {
        if (log_) log_(line);
    }

    void (*const log_)(const tString&);
    uint8_t id_ = 1;
    tTimeout deadline_{tTimeout::SECONDS};
    tTimeout nextRequest_{tTimeout::SECONDS};
    bool send_ = false;
    int state_ = KA_OFF;
};
