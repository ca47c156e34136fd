// The binary messages of the central server and their replies.
#include "server/pk_protocolSlave.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/mobile_state.h"
#include "core/tDisplayConfig.h"
#include "core/tDisplayUnitArray.h"
#include "core/tParam.h"
#include "kt/tTime.h"
#include "protocol/pk_messages.h"

// Points to the last constructed instance; its destructor clears it again.
std::atomic<pk_protocolSlave*> pk_protocolSlave::s_this{nullptr};

// Installs messageLog as the message log hook and registers this instance. The destructor undoes
// both in reverse order.
pk_protocolSlave::pk_protocolSlave(pk_proxy* owner, tstPkGeneralMethods* methods)
    : pk_generic(owner), methods_(methods) {
    pk_message::setLogHook(&pk_protocolSlave::messageLog);
    s_this.store(this);
}

pk_protocolSlave::~pk_protocolSlave() {
    s_this.store(nullptr);
    pk_message::setLogHook(nullptr);
}

void pk_protocolSlave::messageLog(const char* fmt, va_list args) {
    char line[1024];
    // Lines longer than 1023 characters are cut, since vsnprintf stops at the buffer size.
    vsnprintf(line, sizeof line, fmt, args);
    dfi_ovra_log("msg log: %s", line);
}

// Falls back to kNewestVersion until the next state request negotiates again.
void pk_protocolSlave::reset() { version_ = kNewestVersion; }

// Writes the reply into blob only when serialization succeeds; otherwise blob keeps what it had.
void pk_protocolSlave::putReply(pk_message& reply, tBlob* blob) {
    pk_serializer out;
    if (reply.serializeMsg(&out)) blob->setBlob(out.getBuf(), out.size());
}

// The incoming blob is parsed, then emptied and reused as the reply buffer. A handler that
// succeeds writes its reply into it, and every other path leaves it empty.
void pk_protocolSlave::protHandler(uint32_t sourceAddress, tBlob* message) {
    if (!message) {
        dfi_ovra_log("prtS: no message to handle");
        return;
    }
    std::unique_ptr<pk_message> msg(pk_message::getMessage(message));
    // The size is saved for the log line in the default case, because clear() empties the blob
    // next.
    const size_t size = message->size();
    message->clear();
    if (!msg) {
        dfi_ovra_log("prtS: deserialization failed");
        return;
    }
    dfi_ovra_log("prtS: rcvd '%s' (pv:%u, use: %u, max: %u)", msg->typeName(), msg->version(), version_,
                 kNewestVersion);
    switch (msg->type()) {
    case pk_message::TYPE_STATE_REQ: {
        // Only the state request sets the version, and later messages reuse it. It is held between
        // 1 and kNewestVersion: a peer at 0 gets 1, and a peer newer than this side gets
        // kNewestVersion.
        version_ = std::min(std::max(msg->version(), 1u), kNewestVersion);
        pk_messageStateRsp reply(version_);
        if (handleState(static_cast<pk_messageStateReq*>(msg.get()), &reply)) putReply(reply, message);
        break;
    }
    case pk_message::TYPE_EVENTS_REQ: {
        pk_messageEventsRsp reply(version_, nullptr, nullptr);
        if (handleEvents(static_cast<pk_messageEventsReq*>(msg.get()), &reply)) putReply(reply, message);
        break;
    }
    case pk_message::TYPE_SET_CONFIG_REQ: {
        pk_messageSetConfigRsp reply(version_);
        if (handleConfig(static_cast<pk_messageSetConfigReq*>(msg.get()), &reply)) putReply(reply, message);
        break;
    }
    case pk_message::TYPE_GET_DISPLAY_CONFIGURATION_REQ: {
        pk_messageGetDisplayConfigurationRsp reply(version_);
        if (handleDisplayConfig(&reply)) putReply(reply, message);
        break;
    }
    case pk_message::TYPE_SET_SCHEDULES_REQ: {
        pk_messageSetSchedulesRsp reply(version_);
        if (handleSchedules(static_cast<pk_messageSetSchedulesReq*>(msg.get()), &reply)) putReply(reply, message);
        break;
    }
    case pk_message::TYPE_TIME: handleTime(static_cast<pk_messageTime*>(msg.get())); break;
    case pk_message::TYPE_SHUTDOWN_ADVICE: dfi_ovra_log("ToDo: received advice to shut down"); break;
    case pk_message::TYPE_IMAGE: {
        auto* image = static_cast<pk_messageImage*>(msg.get());
        // An image message is answered with itself, after handleImages has worked on it.
        if (handleImages(image)) putReply(*image, message);
        break;
    }
    case pk_message::TYPE_STATISTICS_REQ: {
        pk_messageStatisticsRsp reply(version_);
        if (handleStatistics(&reply)) putReply(reply, message);
        break;
    }
    // The generic handler receives the cleared blob and writes any reply itself.
    case pk_message::TYPE_GENERIC_REQ: handleGeneric(*static_cast<pk_messageGenericReq*>(msg.get()), message); break;
    default:
        dfi_ovra_log("prtS: received unrequested message from address %d (%s, size: %d)",
                     static_cast<int>(sourceAddress), msg->typeName(), static_cast<int>(size));
        break;
    }
}

bool pk_protocolSlave::handleState(const pk_messageStateReq* request, pk_messageStateRsp* reply) {
    if (!request || !reply) return false;
    tBasicConfig basic;
    methods_->getBasicConfig(&basic);
    tSystemState state;
    methods_->getSystemState(&state);
    tMobileState mobile;
    methods_->getMobileState(&mobile);
    tString name;
    tePkLang lang = PK_LANG_ENGLISH;
    float latitude = 0, longitude = 0;
    methods_->getGeneralDeviceConfig(&name, &lang, &latitude, &longitude);
    // The device name is changed only when the request flag is exactly 1. The name placed in the
    // reply is the one read just above, before this change.
    if (request->getDeviceNameFlag() == 1) methods_->device_setName(request->getDeviceName());

    // Computed for the negotiated version, and also logged below.
    const tString configChecksum = methods_->cfg_checksum(version_);
    // Operating minutes are widened to 64 bits before the multiply by 60, so the seconds are
    // computed in 64 bits.
    reply->set(methods_->getDeviceSerial(), methods_->getCurrentImage(), configChecksum,
               methods_->checksumSchedules_lockSchdCent(version_), uint64_t(state.operatingMinutes) * 60u,
               state.imageUpdates, methods_->getVersion(PK_VERSION_APPLICATION), tString(),
               methods_->events_count(), tString(), name, basic.cus, methods_->getImageUidList());
    dfi_ovra_log("srv : handle state request (cfg cs: %s)", configChecksum.c_str());
    reply->setMobileState(static_cast<uint8_t>(mobile.ranType), mobile.enabled);
    return true;
}

bool pk_protocolSlave::handleEvents(const pk_messageEventsReq* request, pk_messageEventsRsp* reply) {
    if (!request || !reply) return false;
    switch (request->getTask()) {
    case pk_messageEventsReq::TASK_SEND:
        dfi_ovra_log("prtS: received events task: send events to server");
        methods_->getEventList(reply);
        break;
    case pk_messageEventsReq::TASK_REMOVE:
        dfi_ovra_log("prtS: received events task: remove events");
        methods_->clearEvents();
        break;
    default: dfi_ovra_log("prtS: received events task: unknown"); return false;
    }
    // Echoes the task so the peer can match the answer. An unknown task returns false before this
    // point, and no reply is sent.
    reply->setTask(request->getTask());
    return true;
}

bool pk_protocolSlave::handleConfig(const pk_messageSetConfigReq* request, pk_messageSetConfigRsp* reply) {
    if (!request || !reply) return false;
    dfi_ovra_log("prtS: received new configuration (%u frames, pV: %u)", request->frm_count(), request->version());
    // The new config is taken, saved and announced before the checksum is computed, so the reply
    // carries the checksum of what is now stored.
    methods_->cfg_takeServerConfig(request);
    methods_->saveConfig("prot new cfg");
    methods_->img_configChanged();
    const tString checksum = methods_->cfg_checksum(version_);
    reply->setChecksum(checksum);
    dfi_ovra_log("prtS: new configuration cs: %s", checksum.c_str());
    return true;
}

bool pk_protocolSlave::handleStatistics(pk_messageStatisticsRsp* reply) {
    if (!reply) return false;
    tSystemState state;
    methods_->getSystemState(&state);
    tstServerStatistics figures;
    methods_->statistics_getServerFigures(&figures);
    reply->set(state.imageUpdates, figures.energy, figures.minCaseTemp, figures.minCaseTempTime, figures.maxCaseTemp,
               figures.maxCaseTempTime);
    return true;
}

bool pk_protocolSlave::handleDisplayConfig(pk_messageGetDisplayConfigurationRsp* reply) {
    if (!reply) return false;
    tDisplayConfig model;
    methods_->dispCfg_getCopy(&model);
    tDisplayHardwareConfiguration* hw = model.selectedHwConfig();
    // Without a selected hardware configuration, the reply still succeeds but carries nothing.
    if (!hw) return true;
    reply->set(hw->name(), methods_->cfg_deviceRotation());
    dfi_ovra_log("prtS: send hw cfg to server");
    // Software configurations are numbered by their index. Null entries are skipped but keep their
    // index, and the one at selected is marked current.
    const uint16_t selected = hw->selectedSwConfig_Idx();
    const uint16_t defaultDisplay = methods_->getDefaultLogicalDisplay();
    for (uint16_t i = 0; i < hw->count(); ++i) {
        tDisplaySoftwareConfiguration* sw = hw->get(i);
        if (!sw) continue;
        const bool current = i == selected;
        reply->addDisplayConfiguration(sw->name(), i, current);
        dfi_ovra_log("prtS: SwIdx: %u %s%s", i, sw->name().c_str(), current ? " (current)" : "");
        for (uint16_t j = 0; j < sw->count(); ++j) {
            const tDisplayUnitArray* array = sw->get(j);
            if (!array) continue;
            // The default logical display is marked only in the current software configuration, so
            // no other configuration ever has a default.
            const bool isDefault = current && j == defaultDisplay;
            reply->addLogicalDisplay(array->name(), j, array->resolutionX(), array->resolutionY(), isDefault, 0, 0);
            dfi_ovra_log("prtS: curLogDispIdx: %u, %s%s", j, array->name().c_str(), isDefault ? " (current)" : "");
        }
    }
    return true;
}

bool pk_protocolSlave::handleSchedules(const pk_messageSetSchedulesReq* request, pk_messageSetSchedulesRsp* reply) {
    if (!request || !reply) return false;
    // Logs the checksum the server sent. The reply carries this side's own checksum after storing,
    // so the server can compare the two.
    dfi_ovra_log("prtS: received schedule configuration (cs: %s)", request->checksum(version_).c_str());
    methods_->setCentralSchedules_ts(request);
    reply->setChecksum(methods_->checksumSchedules_lockSchdCent(version_));
    return true;
}

bool pk_protocolSlave::handleTime(const pk_messageTime* message) {
    if (!message) return false;
    // Each tTime field is narrowed to the width the setter takes, and "pk_srv" names the source of
    // the time.
    const tTime t(message->getTime());
    return methods_->time_setFromExternalSource(static_cast<uint16_t>(t.year()), static_cast<uint8_t>(t.month()),
                                                static_cast<uint8_t>(t.day()), static_cast<uint8_t>(t.hour()),
                                                static_cast<uint8_t>(t.minute()), static_cast<uint8_t>(t.second()),
                                                "pk_srv");
}
