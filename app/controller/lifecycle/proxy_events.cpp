// Device events: any thread queues, the controller thread carries out one
// due event per pass.
#include <cstdio>

#include "dab/pk_dab.h"
#include "facade.h"
#include "scheduler/pk_scheduler.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "event_args.h"
#include "kt/tProcessState.h"
#include "server/pk_serverConnection.h"

// Queues the event for the controller thread with no delay, so it becomes due at once. It returns
// false only when no proxy is registered in pProxy_save.
bool pk_proxy::addDeviceEvent(tePkEvent event, const tStringList& args) {
    return queueEvent(event, args, 0, false);
}

// The delay starts counting when the event is queued. The event stays in the queue until its
// timeout has occurred, and a pass of handleDeviceEvents after that carries it out.
bool pk_proxy::addDeviceEventDelayed(tePkEvent event, const tStringList& args, uint16_t delay_s) {
    return queueEvent(event, args, delay_s, true);
}

// The registered proxy comes from pProxy_save rather than from this. The record is built before
// eventLock_ is taken, so the lock covers only the duplicate scan and the push.
bool pk_proxy::queueEvent(tePkEvent event, const tStringList& args, uint16_t delay_s, bool delayed) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    auto record = std::make_unique<tDeviceEvent>();
    record->code = event;
    record->args = args;
    if (delayed) {
        record->delay = std::make_unique<tTimeout>(tTimeout::SECONDS);
        record->delay->setTimeout(delay_s);
    }
    tLockGuard guard(proxy->eventLock_, "");
    // Every web request asks to stay online: a queued request that is
    // still waiting already does what another one would.
    if (event == PK_EVENT_STAY_ONLINE && !delayed)
        for (const auto& queued : proxy->events_)
            if (queued->code == event && !queued->delay && queued->args == args) return true;
    // Events are appended, so among the events that are due, the oldest is carried out first.
    proxy->events_.push_back(std::move(record));
    return true;
}

// Takes at most one event per call: the first in queue order that has no delay or whose delay has
// elapsed. Events still waiting are skipped, so a later event without a delay can run before them.
void pk_proxy::handleDeviceEvents() {
    std::unique_ptr<tDeviceEvent> due;
    {
        tLockGuard guard(eventLock_, "");
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if ((*it)->delay && !(*it)->delay->timeoutOccured()) continue;
            due = std::move(*it);
            // Erasing invalidates the iterator, so the loop must break right after.
            events_.erase(it);
            break;
        }
    }
    // Carried out without the queue's lock: a handler may raise events.
    if (due) dispatch(due->code, due->args);
}

void pk_proxy::clearDeviceEvents() {
    tLockGuard guard(eventLock_, "");
    events_.clear();
}

void pk_proxy::notify(const char* text) {
    if (!text || !*text || !pProxy_save.load()) return;
    dfi_ovra_log("%s", text);
    addDeviceEvent(PK_EVENT_WEB_FOOTER_MESSAGE, tStringList{tString(text)});
}

// Only counts the request. The writing happens in doBidSave, which loop calls on the controller
// thread.
void pk_proxy::lowPrio_saveBid() {
    if (pk_proxy* proxy = pProxy_save.load()) ++proxy->bidSaveRequests_;
}

bool pk_proxy::lowPrio_savingBidInProgress() {
    pk_proxy* proxy = pProxy_save.load();
    return proxy && proxy->bidSaveRequests_.load() != 0;
}

bool pk_proxy::lowPrio_bidSaveFailed() {
    pk_proxy* proxy = pProxy_save.load();
    return proxy && proxy->bidSaveFailed_.load();
}

// Worked example: served is read as 1 before the write. If a request arrives during the write, the
// counter becomes 2, the compare-exchange fails, and the counter stays 2, so the next pass saves
// again. With no new request, the counter goes from 1 to 0.
void pk_proxy::doBidSave() {
    unsigned served = bidSaveRequests_.load();
    std::printf("save bid\r\n");
    dfi_ovra_log("prxy: save bid");
    const int64_t started = tTime::sysTime_ms();
    const bool written = reach(&pk_proxy::config_, false, [](pk_config& c) { return c.bid_writeBid(); });
    if (!written) dfi_ovra_log("prxy: save bid failed");
    // Each save overwrites the failure flag with its own result, so a later successful save clears
    // it.
    bidSaveFailed_.store(!written);
    // The server connection speaks with the device serial as its address.
    const uint32_t serial = getDeviceSerial();
    reachVoid(&pk_proxy::serverConnection_, [serial](pk_serverConnection& c) { c.changeOwnAddress(serial); });
    std::printf("save bid finished\r\n");
    dfi_ovra_log("prxy: save bid took %llu ms", static_cast<unsigned long long>(tTime::sysTime_ms() - started));
    // A request that came in while writing may have changed the record
    // again: it stays and is served at the next pass.
    bidSaveRequests_.compare_exchange_strong(served, 0);
}

// Each pass runs these steps in order: one due event, then stayIdle(40), then a pending bid save
// unless saving is prohibited, then a configuration save when one is required. It always returns
// 1.
int pk_proxy::loop() {
    handleDeviceEvents();
    stayIdle(40);
    if (bidSaveRequests_.load() != 0 && !savingProhibited_.load()) doBidSave();
    saveConfigWhenRequired();
    return 1;
}

void pk_proxy::onSystemTimeChanged(int64_t oldTime, int64_t newTime) {
    // The difference is cast to int only for the log line.
    dfi_ovra_log("prxy: system time changed (%d seconds)", static_cast<int>(newTime - oldTime));
    mobile_onSystemTimeChanged();
    reachVoid(&pk_proxy::scheduler_, [](pk_scheduler& s) { s.onSystemTimeChanged(); });
    reachVoid(&pk_proxy::dab_, [](pk_dab& d) { d.onSystemTimeChanged(); });
}

void pk_proxy::thread_loopNotification(int threadId) {
    reachVoid(&pk_proxy::processState_, [&](tProcessState& s) { s.incrementLoopCountOfThread(threadId); });
}

void pk_proxy::thread_memoryNotification(int threadId, unsigned bytes) {
    reachVoid(&pk_proxy::processState_, [&](tProcessState& s) { s.notifyMemoryConsumption(threadId, bytes); });
}

// Returns an empty tString when processState_ does not exist.
tString pk_proxy::getThreadNameById(int threadId) {
    return reach(&pk_proxy::processState_, tString(), [&](tProcessState& s) { return s.getThreadNameById(threadId); });
}
