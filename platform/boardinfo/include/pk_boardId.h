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
    void assign(T& field, const T& value);
    void log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

    bool readOnly_;
    LogFunction log_;
    tString path_;
    boardinfo::tBoardRecord rec_;
    bool changed_ = false;
};
