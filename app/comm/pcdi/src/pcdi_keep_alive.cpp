/*
 * Watches the link with numbered keep-alive requests. The owner calls pass on every loop; it moves
 * the state on its timers and says whether to send a request, close with fall-back, or do nothing,
 * while answer checks a response's id. Arming a request sets a next-request timer of kInterval_s
 * and a deadline of three halves of it (integer division). An answer within the deadline moves the
 * state to answered, and the next request goes when the interval ends.
 */
#include "pcdi/pcdi_keep_alive.h"

#include "json/tJson.h"

tKeepAlive::tKeepAlive(void (*log)(const tString&)) : log_(log) {}

void tKeepAlive::armNextRequest() {
    send_ = true;
    nextRequest_.setTimeout(kInterval_s);
    deadline_.setTimeout(kInterval_s * 3 / 2);
}

void tKeepAlive::changeState(int state) {
    switch (state) {
    case KA_START:
        id_ = 1;
        armNextRequest();
        break;
    case KA_WAITING: armNextRequest(); break;
    case KA_ANSWERED: break;
    case KA_TIMEOUT:
        send_ = false;
        log("KA: to occured");
        break;
    default:
        // Any unknown state is stored as KA_OFF.
        state = KA_OFF;
        send_ = false;
        log("KA: deactivate");
        break;
    }
    state_ = state;
}

void tKeepAlive::stop() { changeState(KA_OFF); }

void tKeepAlive::answer(const tJson& response) {
    // An answer that arrives after the link went down belongs to no
    // request any more; taking it would start requests on a closed link.
    if (state_ == KA_OFF) return;
    int64_t given = 0;
    response.getInt("id", given);
    // The id is cut to 8 bits. A missing id leaves 0, which never matches once started, because
    // ids run from 1 to kLastId.
    const auto id = static_cast<uint8_t>(given);
    if (id != id_) {
        log(tString::sprintfmt("KA: rcvd invalid rsp (id is: %u, should be: %u)", static_cast<unsigned>(id),
                               static_cast<unsigned>(id_)));
        return;
    }
    // After kLastId the id wraps to 1, skipping 0.
    id_ = id_ >= kLastId ? 1 : static_cast<uint8_t>(id_ + 1);
    log("KA: rcvd valid rsp");
    changeState(KA_ANSWERED);
}

int64_t tKeepAlive::secondsLeft() const {
    if (state_ == KA_OFF) return -1;
    if (state_ == KA_TIMEOUT) return 0;
    return deadline_.remainingTime();
}

tKeepAlive::Step tKeepAlive::pass(bool requestNow) {
    if (requestNow) {
        const int64_t left = secondsLeft();
        // A request goes early only when the deadline is within kEarlyWithin_s and the last one
        // was answered; while a request is unanswered, no second one is sent.
        if (left <= kEarlyWithin_s) {
            if (state_ == KA_ANSWERED) {
                changeState(KA_WAITING);
                log(tString::sprintfmt("do next KA request now (%d seconds earlier)", static_cast<int>(left)));
            } else {
                log("can't send next KA request now , still waiting for response");
            }
        }
    }
    switch (state_) {
    case KA_START:
    case KA_WAITING:
        if (deadline_.timeoutOccured()) changeState(KA_TIMEOUT);
        break;
    case KA_ANSWERED:
        if (nextRequest_.timeoutOccured()) changeState(KA_WAITING);
        break;
    default: break;
    }
    // send_ is consumed here, so each arming yields exactly one SendRequest.
    if (send_) {
        send_ = false;
        return Step::SendRequest;
    }
    return state_ == KA_TIMEOUT ? Step::CloseWithFallback : Step::Nothing;
}
