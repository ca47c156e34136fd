// What the sign tells the customer system unasked: its state at an
// interval, the end of display updates, changes of its settings, and the
// keep-alive requests that watch the link.
#include "core/system_state.h"
#include "pcdi/pk_customerDeviceInterface.h"

// Resets out and fills the fields every notification shares. Without the table's calls the serial
// is 0 and the name is empty; the language and coordinates are fetched but not sent.
void pk_customerDeviceInterface::prepareNotification(const char* action, tJson& out) const {
    out = tJson();
    out.set("action", action);
    out.set("type", "notification");
    out.set("serial", static_cast<int64_t>(table_ && table_->getDeviceSerial ? table_->getDeviceSerial() : 0));
    tString name;
    tePkLang lang{};
    float latitude = 0, longitude = 0;
    if (table_ && table_->getGeneralDeviceConfig) table_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude);
    out.set("deviceName", name);
}

// A journal event is added first, then a notification carrying kBusyCode and the count. A failed
// send is only logged.
void pk_customerDeviceInterface::refuseDropped(size_t dropped) {
    log("request queue full (%u), %zu request(s) dropped", static_cast<unsigned>(kMaxQueued), dropped);
    if (table_ && table_->events_addEvent_)
        table_->events_addEvent_("pcdi request dropped, queue full", 1, 1, nullptr, tString());
    tJson refusal;
    prepareNotification("requestsDropped", refusal);
    refusal.set("errorCode", kBusyCode);
    refusal.set("errorText", "requests dropped, the sign is busy");
    refusal.set("dropped", static_cast<int64_t>(dropped));
    if (!sendData_j(refusal)) log("send requests dropped notification failed");
}

// The interval is read from settings_ without the lock, since only this thread writes it. Zero
// disables the timer and clears it. The first pass after enabling only arms the timer, so with 60
// the first state goes 60 s later and the timer is then re-armed for 60 s. Returns true only when
// a state was sent.
bool pk_customerDeviceInterface::handleStateTelegram() {
    const uint32_t interval = settings_.sendNotificationStatus;
    if (interval == 0) {
        if (statusTimer_.initialized()) {
            statusTimer_.clear();
            log("deactivate status notification");
        }
        return false;
    }
    if (!statusTimer_.initialized()) {
        log("activate status notification");
        statusTimer_.setTimeout(interval);
        return false;
    }
    if (!statusTimer_.timeoutOccured()) return false;
    sendStatusNotification();
    statusTimer_.setTimeout(interval);
    return true;
}

void pk_customerDeviceInterface::sendStatusNotification() {
    tJson notification;
    prepareNotification("state", notification);
    // The state is built from a locked copy of the settings.
    requests_.addState(notification, settingsCopy());
    if (sendData_j(notification))
        log("state o.k.");
    else
        log("send status notification failed");
}

// Runs on the controller's thread and sends nothing while the link is not up. With the realtime
// option on, an image from this interface carries its request id. Otherwise the general option
// reports without an id, and that includes foreign images when the realtime option is on.
void pk_customerDeviceInterface::showImageFinished(const tString& file, bool ok, bool sentByPcdi, const tString& id,
                                                   bool crcError) {
    if (!connected()) return;
    const tPcdiParam settings = settingsCopy();
    if (settings.sendNotificationOnRtImgChange && sentByPcdi)
        sendNotificationOnImgUpdate(file, ok, id, crcError);
    else if (settings.sendNotificationOnImgChange)
        sendNotificationOnImgUpdate(file, ok, tString(), crcError);
}

void pk_customerDeviceInterface::sendNotificationOnImgUpdate(const tString& file, bool ok, const tString& id,
                                                             bool crcError) {
    static constexpr int kShown = 0, kFailed = 7, kCrcError = 12;
    // A failure wins over a CRC error: ok false gives 7 even if crcError is set.
    const int code = !ok ? kFailed : crcError ? kCrcError : kShown;
    tJson notification;
    prepareNotification("imageUpdate", notification);
    notification.set("name", file);
    notification.set("errorCode", code);
    if (!id.empty()) notification.set("id", id);
    const bool sent = sendData_j(notification);
    log("send notification on image update (ec: %u, img: %s) %s", static_cast<unsigned>(code),
        file.fileName().c_str(), sent ? "o.k." : "failed");
}

// Change values other than the two teChanged ones send nothing.
void pk_customerDeviceInterface::notifyChange(int changed) {
    if (!settingsCopy().sendNotificationOnConfigchanged) return;
    const char* subject = nullptr;
    const char* logName = nullptr;
    switch (changed) {
    case CHANGED_CONFIG:
        subject = "config";
        logName = "cfg";
        break;
    case CHANGED_IMAGES:
        subject = "images";
        logName = "img";
        break;
    default: return;
    }
    tJson notification;
    prepareNotification("change", notification);
    notification.set("subject", subject);
    notification.set("errorCode", 0);
    if (sendData_j(notification))
        log("send notification on change o.k. (%s)", logName);
    else
        log("send notification on change failed (%s)", logName);
}

// Does nothing when keep-alive was off at construction. A timeout closes the link and runs the
// fall-back (third argument true).
void pk_customerDeviceInterface::handleKeepAlive(bool requestNow) {
    if (!keepAlive_) return;
    switch (keepAlive_->pass(requestNow)) {
    case tKeepAlive::Step::SendRequest: sendKeepAliveRequest(keepAlive_->requestId()); break;
    case tKeepAlive::Step::CloseWithFallback: changeState(ST_CLOSE, "keepAlive to occured, close sckt", true); break;
    case tKeepAlive::Step::Nothing: break;
    }
}

// The id comes from the keep-alive state so the answer can be matched.
void pk_customerDeviceInterface::sendKeepAliveRequest(uint8_t id) {
    tJson request;
    request.set("action", "keepAlive");
    request.set("type", "request");
    request.set("id", static_cast<int64_t>(id));
    request.set("serial", static_cast<int64_t>(table_ && table_->getDeviceSerial ? table_->getDeviceSerial() : 0));
    // Unanswered, the deadline closes the link.
    if (!sendData_j(request)) log("KA: send request failed (id: %u)", static_cast<unsigned>(id));
}
