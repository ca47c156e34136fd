// The server link in the controller: building the protocol handler and the
// server connection, their facades, and what the handler asks of the
// configuration store and the statistics.
#include <cmath>

#include "controller/pk_proxy.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"
#include "server/pk_protocolSlave.h"
#include "server/pk_serverConnection.h"

void pk_proxy::createServerLink() {
    {
        // The protocol slave is created in its own scope so its lock is released before the
        // connection lock is taken; the two are never held together.
        tLockGuard guard(protocolSlave_.lock, "");
        protocolSlave_.object = std::make_unique<pk_protocolSlave>(this, &methods_);
    }
    // getDeviceSerial yields 0 when the configuration cannot be reached, and that value becomes
    // both the link address and the connection's serial.
    const uint32_t serial = getDeviceSerial();
    serverLinkAddress_ = serial;
    tLockGuard guard(serverConnection_.lock, "");
    serverConnection_.object = std::make_unique<pk_serverConnection>(this, serial, &methods_, protocolLibraryLog_);
}

void pk_proxy::protHandler(uint32_t sourceAddress, tBlob* message, void*) {
    // The untyped context argument is not used; the message goes straight to the protocol slave.
    reachVoid(&pk_proxy::protocolSlave_, [&](pk_protocolSlave& s) { s.protHandler(sourceAddress, message); });
}

bool pk_proxy::handleJsonTelegram(tJson* request, tJson* response, teTlgSource_ source, void* context) {
    // Null request or response pointers are refused before any lock is taken.
    if (!request || !response) return false;
    return reach(&pk_proxy::protocolSlave_, false, [&](pk_protocolSlave& s) {
        return s.handleJsonTelegram(*request, *response, source, context);
    });
}

bool pk_proxy::serverConnected() {
    return reach(&pk_proxy::serverConnection_, false, [](pk_serverConnection& c) { return c.connected(); });
}

uint32_t pk_proxy::getDeviceSerial() {
    return reach(&pk_proxy::config_, 0u, [](pk_config& c) { return c.bid_getLuVornDeviceSerial(); });
}

// The argument order is longitude before latitude; both are narrowed to float for storage.
void pk_proxy::setGlobalPosistion(double longitude, double latitude) {
    tGlobalPosition position;
    position.latitude = static_cast<float>(latitude);
    position.longitude = static_cast<float>(longitude);
    // Nothing is saved or logged unless position_set reports success.
    if (!reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.position_set(position); })) return;
    saveConfig("set global pos");
    // Signs become hemisphere letters: latitude -33.5 logs as 33.500000S and longitude 8.25 as
    // 8.250000E, since %02f keeps six decimals.
    dfi_ovra_log("prxy: new glo pos: %s",
                 tString::sprintfmt("%02f%c %02f%c", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                                    std::fabs(longitude), longitude < 0 ? 'W' : 'E')
                     .c_str());
}

void pk_proxy::cfg_takeServerConfig(const pk_messageSetConfigReq* message) {
    if (!message) return;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        // The message's configuration and its display software choice are applied within one hold
        // of the configuration lock.
        c.setConfigFrom(*message);
        c.dispCfg_selectSwConfig_ts(message->getDisplaySwConfiguration());
    });
}

tString pk_proxy::cfg_checksum(unsigned protocolVersion) {
    return reach(&pk_proxy::config_, tString(), [&](pk_config& c) { return c.checksum(protocolVersion); });
}

void pk_proxy::device_setName(const tString& name) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.device_setName(name); });
}

int8_t pk_proxy::cfg_deviceRotation() {
    return reach(&pk_proxy::config_, int8_t(0), [](pk_config& c) { return c.deviceRotation(); });
}

void pk_proxy::statistics_getServerFigures(tstServerStatistics* out) {
    pk_proxy* proxy = pProxy_save.load();
    // Works through the saved proxy pointer and leaves out untouched when it or the proxy is null.
    if (!out || !proxy) return;
    out->energy = proxy->energy_heat_kWh() / 1000.0 + proxy->energy_own_Wh();
    out->minCaseTemp = proxy->statistics_getMinCaseTemp();
    out->minCaseTempTime = proxy->statistics_getMinCaseTempTime();
    out->maxCaseTemp = proxy->statistics_getMaxCaseTemp();
    out->maxCaseTempTime = proxy->statistics_getMaxCaseTempTime();
}

bool pk_proxy::notifyServerOfSleep(uint32_t value, bool lowPower) {
    tTelegramData telegram;
    // The sleep telegram is built under the protocol slave's lock and sent afterwards under the
    // connection's lock, in separate calls, so no two locks are held at once.
    const bool built = reach(&pk_proxy::protocolSlave_, false, [&](pk_protocolSlave& s) {
        return lowPower ? s.notifySleepLowPower(&telegram, value, 5) : s.notifySleep(&telegram, value, 5);
    });
    if (!built) return false;
    if (!reach(&pk_proxy::serverConnection_, false,
               [&](pk_serverConnection& c) { return c.sendTelegram(&telegram); }))
        return false;
    dfi_ovra_log("prxy: sleep: wait for server response");
    // True means only that the telegram was sent; the server's answer is not awaited here.
    return true;
}
