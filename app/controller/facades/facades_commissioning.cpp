// Facades of the commissioning form: the board identity and the display
// hardware under the configuration lock "_c", so a web request never
// writes the record while the controller thread saves it.
#include "core/board_identity.h"
#include "core/pk_config.h"
#include "facade.h"

// All fields are copied inside one hold of the configuration lock, so they come from a single
// state. The result is false for a null out or when the controller or config store is missing.
bool pk_proxy::bid_getIdentity(tBoardIdentity* out) {
    if (!out) return false;
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        out->deviceSerial = c.bid_getLuVornDeviceSerial();
        out->baseSerial = c.bid_getLuVornBaseSerial();
        out->powerBackupSerial = c.bid_getPowerBackupSerial();
        out->lcdActive = c.bid_getLcdActive();
        out->lcdSpiDevice = c.bid_getLcdSpiDevice();
        out->lcdSpiSpeedHz = c.bid_getLcdSpiSpeed_Hz();
        out->lcdRotate = c.bid_getLcdRotateActive();
        out->lcdTopOffset = c.bid_getLcdTopOffset();
        out->mobileConfigFile = c.bid_getMobileConfigFile();
        out->mobileSignalTimeout_s = c.bid_getMobileSignalStrengthTimeout_s();
        out->testIface = c.bid_getTestIface();
        out->testEcho = c.test_getEcho();
        // Index 0 takes the first current channel and index 1 takes the getters named with 2.
        out->currentOffset_mA[0] = c.bid_getCurrentOffset_mA();
        out->currentOffset_mA[1] = c.bid_getCurrentOffset2_mA();
        out->currentFactor_m[0] = c.bid_getCurrentFaktor_m();
        out->currentFactor_m[1] = c.bid_getCurrentFaktor2_m();
        out->heatingResistance_mOhm = c.bid_getHeatingResistance_mOhm();
        return true;
    });
}

// Writes every field inside one lock hold, so a reader never sees half a record. It returns true
// as soon as the config store exists and gives no result per field.
bool pk_proxy::bid_setIdentity(const tBoardIdentity& in) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) {
        c.bid_setLcdActive(in.lcdActive);
        c.bid_setLcdSpiDevice(in.lcdSpiDevice);
        c.bid_setLcdSpiSpeed_Hz(in.lcdSpiSpeedHz);
        c.bid_setLcdRotateActive(in.lcdRotate);
        c.bid_setLcdTopOffset(in.lcdTopOffset);
        c.bid_setMobileConfigFile(in.mobileConfigFile);
        c.bid_setTestIface(in.testIface);
        c.test_setEcho(in.testEcho);
        c.bid_setLuVornDeviceSerial(in.deviceSerial);
        c.bid_setLuVornBaseSerial(in.baseSerial);
        c.bid_setPowerBackupSerial(in.powerBackupSerial);
        c.bid_setCurrentOffset_mA(in.currentOffset_mA[0]);
        c.bid_setCurrentOffset2_mA(in.currentOffset_mA[1]);
        c.bid_setCurrentFaktor_m(in.currentFactor_m[0]);
        c.bid_setCurrentFaktor2_m(in.currentFactor_m[1]);
        c.bid_setHeatingResistance_mOhm(in.heatingResistance_mOhm);
        c.bid_setMobileSignalStrengthTimeout_s(in.mobileSignalTimeout_s);
        return true;
    });
}

// False when no controller or config store exists; otherwise the store's own result is returned.
bool pk_proxy::dispCfg_selectHwConfigByName(const tString& name) {
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.dispCfg_selectHwConfigByName_ts(name); });
}

void pk_proxy::pcdi_reinit() {
    // Runs pcdi_init on the ready controller; no component lock is taken here.
    if (pk_proxy* proxy = pProxy_save.load()) proxy->pcdi_init();
}
