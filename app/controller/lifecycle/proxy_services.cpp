// The controller's small services: the web footer messages and setting
// the clocks from an outside time source.
#include <ctime>

#include "aux/pk_auxCntrl.h"
#include "controller/pk_proxy.h"
#include "controller/system_hooks.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "kt/clock.h"

namespace {

// Capacity of the footer queue. When 40 messages are held, the next call to onEv_addWebFooterMsg
// first removes the front entry, so the queue never grows past 40.
constexpr size_t kFooterMessages = 40;
// Seconds the requested time may differ from the wall clock and still count as in step. With a
// difference of -2 through +2, time_setFromExternalSource writes no clock and raises no event.
constexpr int64_t kClockTolerance_s = 2;

} // namespace

// The instance is reached through pProxy_save, not this, so the call does nothing once the
// teardown has cleared it. The text is taken by value and rewritten in place before the lock is
// taken: every byte below 0x20 and DEL becomes '.', so "a\tb" is queued as "a.b".
void pk_proxy::onEv_addWebFooterMsg(tString text) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '.';
    tLockGuard guard(proxy->footerLock_, "");
    if (proxy->footerMessages_.size() >= kFooterMessages) proxy->footerMessages_.erase(proxy->footerMessages_.begin());
    proxy->footerMessages_.push_back(std::move(text));
}

// Messages come out in arrival order, one per call, and each is removed as it is returned. An
// empty string means either that no message is queued or that no instance is registered.
tString pk_proxy::getFooterMsg() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return tString();
    tLockGuard guard(proxy->footerLock_, "");
    if (proxy->footerMessages_.empty()) return tString();
    tString oldest = std::move(proxy->footerMessages_.front());
    proxy->footerMessages_.erase(proxy->footerMessages_.begin());
    return oldest;
}

// A zero in any of year, month or day keeps the current local date, and only the time of day is
// replaced. With tm_isdst set to -1, mktime decides daylight saving itself. The result is true in
// every case, including when both clocks refuse the time.
bool pk_proxy::time_setFromExternalSource(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                          uint8_t second, const char* source) {
    const char* from = source ? source : "";
    const int64_t now = kt::clock().wallSeconds();
    const time_t current = static_cast<time_t>(now);
    struct tm fields {};
    localtime_r(&current, &fields);
    // Example: year 0, month 5, day 3 keeps today's date, because one zero is enough to skip all
    // three fields.
    if (year != 0 && month != 0 && day != 0) {
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
    }
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const int64_t wanted = static_cast<int64_t>(mktime(&fields));
    const int64_t difference = wanted - now;
    if (difference >= -kClockTolerance_s && difference <= kClockTolerance_s) return true;

    // The host clock and the aux clock are tried independently, so a host failure does not stop
    // the aux attempt. Each success adds its own PK_EVENT_TIME_VALID, which means two events when
    // both succeed.
    if (ovra::systemHooks().setClock(wanted)) {
        dfi_ovra_log("prxy: set time from external source to host successful (from %s), define time as valid", from);
        addDeviceEvent(PK_EVENT_TIME_VALID, tStringList());
    } else {
        dfi_ovra_log("prxy: set time from external source to host FAILED (from %s)", from);
    }
    if (reach(&pk_proxy::auxCntrl_, false, [&](pk_auxCntrl& a) { return a.setTime(wanted); })) {
        dfi_ovra_log("prxy: set time from external source to aux successful (from %s)", from);
        addDeviceEvent(PK_EVENT_TIME_VALID, tStringList());
        // The proximity configuration is only re-applied after the aux clock has accepted the new
        // time.
        auxCntrl_configureProximity(false);
    } else {
        dfi_ovra_log("prxy: set time from external source to aux FAILED (from %s)", from);
    }
    return true;
}
