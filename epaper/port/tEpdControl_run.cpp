// The panel port manager's whole display update: power-up and
// initialisation, clearing, transfer, update, post-processing, one rerun.
#include <algorithm>

#include "epdc_interface.h"
#include "log_time.h"
#include "pk_gpio.h"
#include "tEpdControl.h"

namespace {

// Runs a full display update across all ports. run checks whether a fast reaction is possible and
// resets the error list. It opens SPI if needed, power-cycles and initialises the ports when
// required, and clears screens whose content changed or are forced. doUpdate then transfers images
// and triggers the updates, after which run optionally powers down and post-processes. If the
// first trial fails, run calls itself once with m_rerunActive set and full clearing; that second
// trial always returns. Clearing and updating run either in parallel, with every stage started on
// all selected controllers and then polled under a time limit, or one controller after another,
// depending on m_parallelUpdate. Every failure adds its text and the pending controller errors to
// the caller's list.
const char* yesNoText(bool v) { return v ? "yes" : "no"; }

// For example ("init port ", 3, " failed") gives "init port 3 failed".
tString portText(const char* before, unsigned char port, const char* after) {
    return tString(before) + tString::fromUInt(port) + after;
}

// Pause between two polls of the update end machines.
int pollInterval() { return std::max(epdc_getTiming(EPDC_TIMING_WAIT_HRDY_INTERVAL), 1); }

// Pause after the supply comes up, before the controllers are initialised.
constexpr int kSettleAfterPowerUpMs = 20;

} // namespace

bool tEpdControl::needsClear(tEpd_cntrl* c) { return c->hasContent() && (c->contentChanged() || c->forceClearScreen()); }

// In a fast reaction, controllers that can react fast take part even without a content change.
bool tEpdControl::takesPart(tEpd_cntrl* c, bool fastReaction) {
    return c->hasContent() &&
           ((fastReaction && c->fastReactionPossible()) || c->contentChanged() || c->forceClearScreen());
}

// Each call also drains the global controller error list into errors, so a later failure lists
// only errors raised since.
void tEpdControl::failure(tStringList* errors, const tString& text, bool tagged) {
    if (tagged)
        notify("epd_control : %s", text.c_str());
    else
        notify("%s", text.c_str());
    fillErrorSummary(errors, text);
}

// With all set, every controller is initialised again; otherwise only those not yet initialised. A
// failing port does not stop the others from being tried.
bool tEpdControl::initPorts(tStringList* errors, bool all) {
    tLockGuard guard(m_lock, "initPorts");
    bool ok = true;
    for (const auto& c : m_controllers) {
        if (c->inited() && !all) continue;
        notify("init required for port %u", unsigned(c->idx()));
        if (!c->init()) {
            failure(errors, portText("init port ", c->idx(), " failed"), true);
            ok = false;
        }
    }
    if (!ok) notify("errors occured during initing displays");
    return ok;
}

// The caller holds m_lock. When clear is set, changed content is first promoted to a forced clear.
// For example, with three controllers holding content, one changed and one already forced, clear
// gives a count of 2.
unsigned tEpdControl::getClearScreenCount_nts(bool clear) {
    unsigned count = 0;
    for (const auto& c : m_controllers) {
        if (clear && c->contentChanged()) c->forceClearScreen(true);
        if (c->hasContent() && c->forceClearScreen()) ++count;
    }
    return count;
}

void tEpdControl::forceClearAndUpdate_nts() {
    notify("force all displays to clear and update");
    for (const auto& c : m_controllers) c->forceClearScreen(true);
}

bool tEpdControl::clearScreens(tStringList* errors, bool clearAll) {
    resetLogTime();
    setLine(GPIO_ACTIVITY, 1);
    bool ok = true;
    {
        tLockGuard guard(m_lock, "clearScreens");
        // clearAll forces every display only if at least one is already forced.
        if (clearAll) {
            const bool any = std::any_of(m_controllers.begin(), m_controllers.end(),
                                         [](const std::unique_ptr<tEpd_cntrl>& c) { return c->forceClearScreen(); });
            if (any)
                forceClearAndUpdate_nts();
            else
                notify("do not force all displays to clear and update");
        }
        std::vector<tEpd_cntrl*> clearing;
        for (const auto& c : m_controllers)
            if (needsClear(c.get())) clearing.push_back(c.get());

        // In parallel mode, each stage runs on all clearing controllers before the next stage
        // begins.
        if (m_parallelUpdate) {
            for (tEpd_cntrl* c : clearing)
                if (!c->initClear_stage_1()) {
                    failure(errors, portText("init clear stage 1 port ", c->idx(), " failed"), true);
                    ok = false;
                }
            for (tEpd_cntrl* c : clearing)
                if (!c->clear_psu_on()) {
                    failure(errors, portText("init clear stage 2 port ", c->idx(), " failed"), true);
                    ok = false;
                }
            if (!clearing.empty()) {
                tTimeout limit(tTimeout::MILLISECONDS);
                limit.setTimeout(kClearLimitMs);
                for (;;) {
                    // finished starts true each round. The loop ends once a round leaves it true.
                    // After kClearLimitMs, each controller gets one last call without the flag.
                    bool finished = true;
                    for (tEpd_cntrl* c : clearing)
                        if (!c->clear_psu_off(&finished, false)) {
                            failure(errors, portText("finish clear port ", c->idx(), " failed"), true);
                            ok = false;
                        }
                    if (finished) break;
                    if (limit.timeoutOccured()) {
                        notify("finish clear failed");
                        for (tEpd_cntrl* c : clearing)
                            if (!c->clear_psu_off(nullptr, false)) {
                                failure(errors, portText("finish clear port ", c->idx(), " failed"), true);
                                ok = false;
                            }
                        break;
                    }
                    epdc_sleep_ms(pollInterval());
                }
            }
        } else {
            for (tEpd_cntrl* c : clearing) {
                if (!c->initClear_stage_1()) {
                    failure(errors, portText("init clear stage 1 port ", c->idx(), " failed"), true);
                    ok = false;
                }
                if (!c->clear_psu_on()) {
                    failure(errors, portText("init clear stage 2 port ", c->idx(), " failed"), true);
                    ok = false;
                }
                if (!c->clear_psu_off(nullptr, false)) {
                    failure(errors, portText("finish clear port ", c->idx(), " failed"), true);
                    ok = false;
                }
            }
        }
    }
    setLine(GPIO_ACTIVITY, 0);
    if (!ok) notify("errors occured during clearing displays");
    return ok;
}

// Transfer stops at the first controller that fails, and ok becomes false, which makes run rerun.
bool tEpdControl::doUpdate(tStringList* errors, bool /*unused*/, bool fastReaction) {
    resetLogTime();
    setLine(GPIO_ACTIVITY, 1);
    bool ok = true;
    {
        tLockGuard guard(m_lock, "doUpdate");
        std::vector<tEpd_cntrl*> updating;
        for (const auto& c : m_controllers)
            if (takesPart(c.get(), fastReaction)) updating.push_back(c.get());

        for (tEpd_cntrl* c : updating) {
            if (c->transferImage(fastReaction)) continue;
            failure(errors, portText("transfer image for port ", c->idx(), " failed"), false);
            ok = false;
            notify("break image transfer, because whole image would look bad");
            break;
        }

        if (m_parallelUpdate) {
            notify("do update (parallel)");
            for (tEpd_cntrl* c : updating)
                if (!c->showImage_psu_on()) {
                    failure(errors, portText("init show image for port ", c->idx(), " failed"), false);
                    ok = false;
                }
            if (!updating.empty()) {
                tTimeout limit(tTimeout::MILLISECONDS);
                limit.setTimeout(kUpdateLimitMs);
                for (;;) {
                    // Polled like clearing, but limited by kUpdateLimitMs.
                    bool finished = true;
                    for (tEpd_cntrl* c : updating)
                        if (!c->showImage_psu_off(&finished, fastReaction, false)) {
                            failure(errors, portText("finish show image for port ", c->idx(), " failed"), false);
                            ok = false;
                        }
                    if (finished) break;
                    if (limit.timeoutOccured()) {
                        notify("finish update timed out");
                        for (tEpd_cntrl* c : updating)
                            if (!c->showImage_psu_off(nullptr, fastReaction, false)) {
                                failure(errors, portText("finish show image for port ", c->idx(), " failed"),
                                        false);
                                ok = false;
                            }
                        break;
                    }
                    epdc_sleep_ms(pollInterval());
                }
            }
        } else {
            notify("do update (sequencial)");
            for (tEpd_cntrl* c : updating) {
                if (!c->showImage_psu_on()) {
                    failure(errors, portText("init show image for port ", c->idx(), " failed"), false);
                    ok = false;
                }
                if (!c->showImage_psu_off(nullptr, fastReaction, false)) {
                    failure(errors, portText("finish show image for port ", c->idx(), " failed"), false);
                    ok = false;
                }
            }
            notify("do update ... end (sequencial, %d displays)", int(updating.size()));
        }
    }
    setLine(GPIO_ACTIVITY, 0);
    if (!ok) notify("errors occured during display update");
    return ok;
}

// mode is only passed on to the rerun. A refused fast reaction returns false without adding to
// errors.
bool tEpdControl::run(unsigned char mode, tStringList* errors, bool stayPowered, bool clearAll, bool clear,
                      bool fastReaction, unsigned int waitIconMask, bool skipPost) {
    const int64_t start = tTime::sysTime_ms();
    if (fastReaction) {
        if (!fastReactionPossible()) {
            notify("fast reaction not possible");
            return false;
        }
        notify("do fast reaction run");
    }
    // The rerun keeps the first trial's texts: the caller sees both.
    if (errors && !m_rerunActive) errors->clear();
    notify("run epd port control (stayPwrd: %s, clr: %s, clrAll: %s)", yesNoText(stayPowered), yesNoText(clear),
           yesNoText(clearAll));

    {
        // The dummy words share the bus with register queries of other threads.
        tLockGuard guard(m_lock, "run");
        // A closed SPI is opened once. If it is still closed, the run stops before any power
        // change.
        if (!m_interfaces->spiIsOpen()) m_interfaces->spiInit();
        if (!m_interfaces->spiIsOpen()) {
            if (errors) errors->push_back("spi interface uninitialized");
            notify("spi not open");
            return false;
        }
        m_interfaces->spiDummyCommunication();
    }
    bool result = true;

    // A fast reaction skips power cycling, initialisation and clearing.
    if (!fastReaction) {
        // A full power cycle happens when reinit is flagged, power need not stay on, or the supply
        // is off. All controllers are marked for a forced clear first.
        if (m_reinitRequired || !stayPowered || !m_portPowerOn) {
            m_reinitRequired = false;
            notify("power up required");
            {
                tLockGuard guard(m_lock, "run");
                forceClearAndUpdate_nts();
            }
            enablePortGlobalPower(false);
            epdc_sleep_ms(epdc_getTiming(EPDC_TIMING_DELAY_AFTER_ERROR));
            enablePortGlobalPower(true);
            epdc_sleep_ms(kSettleAfterPowerUpMs);
            if (initPorts(errors, true)) {
                notify("init ports successful");
            } else {
                notify("init ports failed");
                m_reinitRequired = true;
                result = false;
            }
        } else if (!initPorts(errors, false)) {
            m_reinitRequired = true;
            result = false;
        }
        unsigned count;
        {
            tLockGuard guard(m_lock, "run");
            count = getClearScreenCount_nts(clear);
        }
        // clearScreens runs only when some controller with content is forced to clear.
        if (count != 0 && !clearScreens(errors, clearAll)) {
            result = false;
            notify("clear screens failed");
        }
    }

    // The update is skipped after an earlier failure, which leads straight to the rerun.
    if (result && !doUpdate(errors, false, fastReaction)) {
        result = false;
        notify("do update failed");
    }

    // The rerun always ends here, so there is at most one rerun.
    if (result || m_rerunActive) {
        setLine(GPIO_HDC, 0);
        if (!stayPowered) {
            notify("disable port power, save energy");
            enablePortGlobalPower(false);
        }
        // Integer division happens before the conversion, so 12500000 Hz prints as "12.00 MHz".
        const double mhz = double(m_interfaces->spiSpeed_Hz() / 1000000u);
        const tString speed = tString::sprintfmt("%#.2f MHz", mhz);
        notify("final result: %s%s [%d ms, speed: %s]", result ? "o.k." : "failed", m_rerunActive ? " (reinited)" : "",
               int(tTime::sysTime_ms() - start), speed.c_str());
        if (result && !skipPost) postUpdateProcessing(fastReaction, waitIconMask, nullptr);
        return result;
    }

    // The reinit flag makes the second trial power-cycle and initialise again unless it is a fast
    // reaction. clear and clearAll are forced on.
    m_reinitRequired = true;
    m_rerunActive = true;
    notify("first update trial failed, so rerun and init again");
    const bool second = run(mode, errors, stayPowered, true, true, fastReaction, waitIconMask, skipPost);
    // After a second failure the supply stays off, and the next run starts with a full reinit.
    if (!second) {
        notify("second update trial also failed, power off");
        enablePortGlobalPower(false);
        m_reinitRequired = true;
    }
    m_rerunActive = false;
    return second;
}

// Controllers without content are skipped. Bit n of waitIconMask selects a wait icon for port n,
// so 0b101 selects ports 0 and 2; ports from 32 up never get one. *crcFailed is only ever set to
// true.
bool tEpdControl::postUpdateProcessing(bool fastReaction, unsigned int waitIconMask, bool* crcFailed) {
    bool ok = true;
    {
        tLockGuard guard(m_lock, "postUpdateProcessing");
        for (const auto& c : m_controllers) {
            if (!c->hasContent()) continue;
            const unsigned port = c->idx();
            const bool waitIcon = port < 32 && ((waitIconMask >> port) & 1u) != 0;
            if (c->postUpdateProcessing(fastReaction, waitIcon)) continue;
            ok = false;
            if (m_eventHandler) m_eventHandler(c->idx(), false, "crc check failed");
            if (crcFailed) *crcFailed = true;
        }
    }
    // Stored outside the lock, since storeFrameBufferContent takes the lock itself. Fast reactions
    // store nothing.
    if (!fastReaction) storeFrameBufferContent();
    return ok;
}
