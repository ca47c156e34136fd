// Device events: any thread queues, the controller thread carries out one
// due event per pass.
#include "facade.h"
#include "core/dfi_ovra_log.h"
#include "kt/tProcessState.h"

// Queued for the next due pass, with no delay timer.
bool pk_proxy::addDeviceEvent(tePkEvent event, const tStringList& args) {
    return queueEvent(event, args, 0, false);
}

// The timer starts when the event is queued, counted in seconds.
bool pk_proxy::addDeviceEventDelayed(tePkEvent event, const tStringList& args, uint16_t delay_s) {
    return queueEvent(event, args, delay_s, true);
}

// Returns false only when no controller exists. eventLock_ guards the list, because any thread may
// queue.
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
    proxy->events_.push_back(std::move(record));
    return true;
}

// Takes the first event that has no delay or whose delay has run out, so a pending delayed event
// never holds up later ones. The handler runs after the lock is released. With several events due,
// one runs per call.
void pk_proxy::handleDeviceEvents() {
    std::unique_ptr<tDeviceEvent> due;
    {
        tLockGuard guard(eventLock_, "");
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if ((*it)->delay && !(*it)->delay->timeoutOccured()) continue;
            due = std::move(*it);
            events_.erase(it);
            break;
        }
    }
    if (!due) return;
    switch (due->code) {
    case PK_EVENT_SOFT_EXIT:
        onEv_softExit(due->args);
        break;
    default:
        // Codes outside 0 to PK_EVENT_COUNT - 1 are logged as invalid. Valid codes other than soft
        // exit are only logged.
        if (due->code < 0 || due->code >= PK_EVENT_COUNT)
            dfi_ovra_log("prxy: invalid event (%u)", static_cast<unsigned>(due->code));
        else
            dfi_ovra_log("prxy: event %u not handled in this version", static_cast<unsigned>(due->code));
        break;
    }
}

void pk_proxy::clearDeviceEvents() {
    tLockGuard guard(eventLock_, "");
    events_.clear();
}

// Files are saved and heating switched off before softOff_ is set.
void pk_proxy::onEv_softExit(const tStringList&) {
    dfi_ovra_log("prxy: test if shutdown application soft is possible");
    // Without a refresh engine no display update can be running.
    dfi_ovra_log("prxy: shutdown application soft");
    saveFilesBevoreAppExit();
    switchHeatingOff();
    dfi_ovra_log("prxy: begin soft off");
    softOff_.store(true);
}

// Each pass handles at most one event, idles for 40, then saves the configuration if a save is
// pending. It always returns 1.
int pk_proxy::loop() {
    handleDeviceEvents();
    stayIdle(40);
    saveConfigWhenRequired();
    return 1;
}

void pk_proxy::onSystemTimeChanged(int64_t oldTime, int64_t newTime) {
    dfi_ovra_log("prxy: system time changed (%d seconds)", static_cast<int>(newTime - oldTime));
}

void pk_proxy::thread_loopNotification(int threadId) {
    reachVoid(&pk_proxy::processState_, [&](tProcessState& s) { s.incrementLoopCountOfThread(threadId); });
}

void pk_proxy::thread_memoryNotification(int threadId, unsigned bytes) {
    reachVoid(&pk_proxy::processState_, [&](tProcessState& s) { s.notifyMemoryConsumption(threadId, bytes); });
}

tString pk_proxy::getThreadNameById(int threadId) {
    return reach(&pk_proxy::processState_, tString(), [&](tProcessState& s) { return s.getThreadNameById(threadId); });
}
