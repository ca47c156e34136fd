// The "notify sleep" requests the device sends before it sleeps, and what
// their answers (or their absence) set off.
#include <memory>

#include "core/dfi_ovra_log.h"
#include "json/tJson.h"
#include "protocol/pk_messageSimple.h"
#include "server/pk_protocolSlave.h"

namespace {

// Wraps the JSON notice in a generic request to kServerAddress. context is handed to the response
// handler as its void* argument. On a serialization failure false is returned and the telegram's
// fields are not set.
bool fillTelegram(tTelegramData* telegram, const tJson& notice, unsigned version,
                  pk_protocol::tResponseHandler handler, int responseTimeout_s, uint32_t context) {
    pk_messageGenericReq request(version);
    request.set("json", notice.getJson(false));
    pk_serializer out;
    if (!request.serializeMsg(&out)) return false;
    telegram->message.setBlob(out.getBuf(), out.size());
    telegram->destination = pk_protocolSlave::kServerAddress;
    telegram->responseHandler = handler;
    telegram->responseTimeout_s = responseTimeout_s;
    telegram->context = context;
    return true;
}

} // namespace

// seconds rides along as the context. Example: 600 seconds comes back in sleepResponseHandler as
// the argument "600".
bool pk_protocolSlave::notifySleep(tTelegramData* telegram, uint32_t seconds, int responseTimeout_s) {
    if (!telegram) return false;
    dfi_ovra_log("prtS: notify sleep");
    tJson notice;
    notice.set("action", "notify sleep");
    notice.set("duration", int64_t(seconds));
    return fillTelegram(telegram, notice, version_, &pk_protocolSlave::sleepResponseHandler, responseTimeout_s,
                        seconds);
}

bool pk_protocolSlave::notifySleepLowPower(tTelegramData* telegram, uint32_t millivolts, int responseTimeout_s) {
    if (!telegram) return false;
    dfi_ovra_log("prtS: notify sleep (low power)");
    tJson notice;
    notice.set("action", "notify sleep");
    notice.set("info", "low power");
    notice.set("voltage", int64_t(millivolts));
    // The sleep length is always kLowPowerDuration; the measured voltage travels as the context.
    notice.set("duration", int64_t(kLowPowerDuration));
    return fillTelegram(telegram, notice, version_, &pk_protocolSlave::sleepLowPowerResponseHandler,
                        responseTimeout_s, millivolts);
}

// Static, like all handlers given to the protocol, so the object is reached through s_this.
void pk_protocolSlave::sleepResponseHandler(uint32_t address, tBlob* reply, void*, bool timedOut, void* context) {
    const auto seconds = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    goToSleepWhenAnswered(address, reply, timedOut, tStringList{tString::fromUInt(seconds)});
}

void pk_protocolSlave::sleepLowPowerResponseHandler(uint32_t address, tBlob* reply, void*, bool timedOut,
                                                    void* context) {
    const auto millivolts = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    goToSleepWhenAnswered(address, reply, timedOut,
                          tStringList{tString::fromUInt(kLowPowerDuration), tString::fromUInt(millivolts)});
}

// A timeout leads to sleep even without an answer. With an answer, only a generic response leads
// to sleep; an empty, unreadable or other reply leaves the device awake. When s_this is null,
// nothing is started.
void pk_protocolSlave::goToSleepWhenAnswered(uint32_t address, tBlob* reply, bool timedOut,
                                             const tStringList& sleepArgs) {
    pk_protocolSlave* self = s_this.load();
    if (timedOut) {
        dfi_ovra_log("prtS: sleep notification response timed out, go to sleep anyway");
        if (self) self->methods_->addDeviceEvent(PK_EVENT_GO_TO_SLEEP, sleepArgs);
        return;
    }
    if (!self || !reply || reply->empty()) {
        dfi_ovra_log("prtS: sleep response blob is empty");
        return;
    }
    std::unique_ptr<pk_message> msg(pk_message::getMessage(reply));
    reply->clear();
    if (!msg) {
        dfi_ovra_log("prtS: unable to deserialize message");
        return;
    }
    dfi_ovra_log("prtS: received sleep response (addr: %X - type %s)", address, msg->typeName());
    // sleepArgs becomes the event's arguments: the duration alone, or the duration then the
    // millivolts.
    if (msg->type() == pk_message::TYPE_GENERIC_RSP) self->methods_->addDeviceEvent(PK_EVENT_GO_TO_SLEEP, sleepArgs);
}
