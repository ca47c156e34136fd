#pragma once
// The board identification record: per-port e-paper data, the hardware
// configuration index, board revision, heating type and a few texts.  Kept
// in the file "boardId.rec" of its directory and replaced atomically, so a
// power cut leaves the old or the new record, never a mix.
#include <cstdint>

#include "boardinfo/board_record.h"
#include "kt/tString.h"

class pk_boardId {
public:
    using LogFunction = void (*)(const char* line);
    static constexpr const char* FILE_NAME = "boardId.rec";
    static constexpr const char* DEFAULT_DIRECTORY = "/mnt/luvorn/work/";

    // With readOnly set, bid_write refuses to write.  log receives one line
    // per failure (may be null).
    pk_boardId(bool readOnly, LogFunction log, const tString& directory = DEFAULT_DIRECTORY);
    virtual ~pk_boardId() = default;

    // major x 10000 + minor x 100 + patch.
    static long bid_version();

    // Loads the record; false, keeping the values held, when the file is
    // missing, unreadable or damaged.
    bool bid_read();
    // Writes the values held; false when the file could not be replaced.
    bool bid_write();
    // True while values were set that are not yet written.
    bool bid_changed() const { return changed_; }

    // Ports 0 to 3; other ports read 0 or empty, and setting them is ignored.
    uint64_t bid_getDisplayId(unsigned char port) const;
    void bid_setDisplayId(unsigned char port, uint64_t id);
    int16_t bid_getVcom(unsigned char port) const;
    void bid_setVcom(unsigned char port, int16_t mV);
    tString bid_getEpdcWaveformName(unsigned char port) const;
    void bid_setEpdcWaveformName(unsigned char port, const tString& path);
    tString bid_getEpdcWaveformWtwfName(unsigned char port) const;
    void bid_setEpdcWaveformWtwfName(unsigned char port, const tString& path);
    uint32_t bid_getEpdcSerial(unsigned char port) const;
    void bid_setEpdcSerial(unsigned char port, uint32_t serial);

    uint8_t bid_getHardwareConfigIndex() const { return rec_.hardwareConfigIndex; }
    void bid_setHardwareConfigIndex(uint8_t index);
    int32_t bid_getLuvornBaseRevision() const { return rec_.baseRevision; }
    uint32_t bid_getLuVornDeviceSerial() const { return rec_.deviceSerial; }
    void bid_setLuvornBaseRevision(int32_t revision);
    int32_t bid_getHeatingType() const { return rec_.heatingType; }
    void bid_setHeatingType(int32_t type);
    tString bid_getMobileConfigFile() const { return rec_.mobileConfigFile; }
    void bid_setMobileConfigFile(const tString& path);
    tString bid_getTestIface() const { return rec_.testIface; }
    void bid_setTestIface(const tString& device);
    tString bid_getCustomer() const { return rec_.customer; }

    // Commissioning data: serials, LCD, current sensors, heating, modem.
    void bid_setLuVornDeviceSerial(uint32_t serial) { assign(rec_.deviceSerial, serial); }
    uint32_t bid_getLuVornBaseSerial() const { return rec_.baseSerial; }
    void bid_setLuVornBaseSerial(uint32_t serial) { assign(rec_.baseSerial, serial); }
    uint32_t bid_getPowerBackupSerial() const { return rec_.powerBackupSerial; }
    void bid_setPowerBackupSerial(uint32_t serial) { assign(rec_.powerBackupSerial, serial); }
    bool bid_getLcdActive() const { return rec_.lcdActive; }
    void bid_setLcdActive(bool on) { assign(rec_.lcdActive, on); }
    tString bid_getLcdSpiDevice() const { return rec_.lcdSpiDevice; }
    void bid_setLcdSpiDevice(const tString& device);
    uint32_t bid_getLcdSpiSpeed_Hz() const { return rec_.lcdSpiSpeedHz; }
    void bid_setLcdSpiSpeed_Hz(uint32_t hz) { assign(rec_.lcdSpiSpeedHz, hz); }
    bool bid_getLcdRotateActive() const { return rec_.lcdRotate; }
    void bid_setLcdRotateActive(bool on) { assign(rec_.lcdRotate, on); }
    int8_t bid_getLcdTopOffset() const { return rec_.lcdTopOffset; }
    void bid_setLcdTopOffset(int8_t offset) { assign(rec_.lcdTopOffset, offset); }
    int16_t bid_getCurrentOffset_mA() const { return rec_.currentOffset_mA[0]; }
    void bid_setCurrentOffset_mA(int16_t mA) { assign(rec_.currentOffset_mA[0], mA); }
    int16_t bid_getCurrentOffset2_mA() const { return rec_.currentOffset_mA[1]; }
    void bid_setCurrentOffset2_mA(int16_t mA) { assign(rec_.currentOffset_mA[1], mA); }
    uint16_t bid_getCurrentFaktor_m() const { return rec_.currentFactor_m[0]; }
    void bid_setCurrentFaktor_m(uint16_t factor) { assign(rec_.currentFactor_m[0], factor); }
    uint16_t bid_getCurrentFaktor2_m() const { return rec_.currentFactor_m[1]; }
    void bid_setCurrentFaktor2_m(uint16_t factor) { assign(rec_.currentFactor_m[1], factor); }
    uint32_t bid_getHeatingResistance_mOhm() const { return rec_.heatingResistance_mOhm; }
    void bid_setHeatingResistance_mOhm(uint32_t mOhm) { assign(rec_.heatingResistance_mOhm, mOhm); }
    uint8_t bid_getMobileSignalStrengthTimeout_s() const { return rec_.mobileSignalTimeout_s; }
    void bid_setMobileSignalStrengthTimeout_s(uint8_t s) { assign(rec_.mobileSignalTimeout_s, s); }

    bool bid_deprecated_getPcdiActive() const { return switchOn(boardinfo::DEP_PCDI); }
    bool bid_deprecated_getSoundActive() const { return switchOn(boardinfo::DEP_SOUND); }
    bool bid_deprecated_getDabActive() const { return switchOn(boardinfo::DEP_DAB); }
    bool bid_deprecated_getIlluminationActive() const { return switchOn(boardinfo::DEP_ILLUMINATION); }
    bool bid_deprecated_getMobileActive() const { return switchOn(boardinfo::DEP_MOBILE); }
    bool bid_deprecated_getWifiActive() const { return switchOn(boardinfo::DEP_WIFI); }
    bool bid_deprecated_getShowAllFilesActive() const { return switchOn(boardinfo::DEP_SHOW_ALL_FILES); }
    bool bid_deprecated_getEnergySavingActive() const { return switchOn(boardinfo::DEP_ENERGY_SAVING); }
    bool bid_deprecated_getPartialUpdateActive() const { return switchOn(boardinfo::DEP_PARTIAL_UPDATE); }
    bool bid_deprecated_getVisuallyHandyCappedModeActive() const {
        return switchOn(boardinfo::DEP_VISUALLY_HANDICAPPED);
    }
    bool bid_deprecated_getUseDeltaWaveforms() const { return switchOn(boardinfo::DEP_DELTA_WAVEFORMS); }

private:
    bool switchOn(boardinfo::teDeprecatedSwitch s) const { return (rec_.deprecatedSwitches >> s) & 1u; }
    boardinfo::tBoardPort* writablePort(unsigned char port);
    const boardinfo::tBoardPort* readablePort(unsigned char port) const;
    template <typename T>
    void assign(T& field, const T& value) {
        if (field == value) return;
        field = value;
        changed_ = true;
    }
    void log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

    bool readOnly_;
    LogFunction log_;
    tString path_;
    boardinfo::tBoardRecord rec_;
    bool changed_ = false;
};
