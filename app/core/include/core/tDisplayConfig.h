#pragma once
// Which panels a sign carries and how they are grouped, in three levels: a
// hardware configuration (panels on ports, the SPI clock they allow), its
// software configurations (groupings of the panels), and per software
// configuration the logical displays, each a tDisplayUnitArray.
//
// The built-in hardware configurations are compiled in; their positions are
// stored in the board identification record and the configuration file, so
// the table's order never changes.  The configuration store owns one model
// under its lock and hands copies (getCopy) to other threads.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/tDisplayUnitArray.h"
#include "kt/tString.h"

// Index meaning "nothing selected".
constexpr uint16_t DISPLAY_NONE_SELECTED = 0xFFFF;

class tDisplaySoftwareConfiguration {
public:
    explicit tDisplaySoftwareConfiguration(const tString& name) : name_(name) {}
    tDisplaySoftwareConfiguration(const tDisplaySoftwareConfiguration&) = delete;
    tDisplaySoftwareConfiguration& operator=(const tDisplaySoftwareConfiguration&) = delete;

    // Appends a copy of array (without image parts), all its units active.
    void addConfiguration(const tDisplayUnitArray& array);
    uint16_t count() const { return uint16_t(arrays_.size()); }
    // Null past the end.
    tDisplayUnitArray* get(uint32_t i);
    const tDisplayUnitArray* get(uint32_t i) const;

    // Accepts an existing array or DISPLAY_NONE_SELECTED.
    bool selectDisplayArray(uint16_t i);
    tDisplayUnitArray* selectedDisplayArray() { return get(selected_); }
    uint16_t selectedDisplayArray_Idx() const { return selected_; }
    // First unit on that port, searching the arrays in order.
    tDisplayUnit* getDisplayUnit(uint8_t port);

    const tString& name() const { return name_; }
    void clear() { arrays_.clear(); }

private:
    tString name_;
    std::vector<std::unique_ptr<tDisplayUnitArray>> arrays_;
    uint16_t selected_ = DISPLAY_NONE_SELECTED;
};

class tDisplayHardwareConfiguration {
public:
    tDisplayHardwareConfiguration(const tString& name, uint8_t maxSpiFreq_MHz)
        : name_(name), maxSpiFreq_MHz_(maxSpiFreq_MHz) {}
    tDisplayHardwareConfiguration(const tDisplayHardwareConfiguration&) = delete;
    tDisplayHardwareConfiguration& operator=(const tDisplayHardwareConfiguration&) = delete;

    // Appends an empty software configuration and returns it.
    tDisplaySoftwareConfiguration* add(const tString& name);
    uint16_t count() const { return uint16_t(software_.size()); }
    tDisplaySoftwareConfiguration* get(uint32_t i);
    const tDisplaySoftwareConfiguration* get(uint32_t i) const;

    bool selectSwConfig(uint16_t i);
    // Null while the selected index is invalid.
    tDisplaySoftwareConfiguration* selectedSwConfig() { return get(selected_); }
    uint16_t selectedSwConfig_Idx() const { return selected_; }
    bool selectDisplayArray(uint16_t i);
    tDisplayUnitArray* selectedDisplayArray();
    tDisplayUnit* getDisplayUnit(uint8_t port);
    // Hands the selection and SPI clock (not the contents) to other.
    void copyTo(tDisplayHardwareConfiguration* other) const;

    uint8_t maxSpiFreq_MHz() const { return maxSpiFreq_MHz_; }
    const tString& name() const { return name_; }
    void clear() { software_.clear(); }

private:
    tString name_;
    std::vector<std::unique_ptr<tDisplaySoftwareConfiguration>> software_;
    uint16_t selected_ = DISPLAY_NONE_SELECTED;
    uint8_t maxSpiFreq_MHz_;
};

class tDisplayConfig {
public:
    // The built-in table, nothing selected, device rotation 0.
    tDisplayConfig();
    tDisplayConfig(const tDisplayConfig&) = delete;
    tDisplayConfig& operator=(const tDisplayConfig&) = delete;

    tDisplayHardwareConfiguration* add(const tString& name, uint8_t maxSpiFreq_MHz);
    uint16_t count() const { return uint16_t(hardware_.size()); }
    tDisplayHardwareConfiguration* get(uint32_t i);
    const tDisplayHardwareConfiguration* get(uint32_t i) const;

    bool selectHwConfig(uint16_t i);
    tDisplayHardwareConfiguration* selectedHwConfig() { return get(selected_); }
    uint16_t selectedHwConfig_Idx() const { return selected_; }
    bool selectSwConfigByIndex(uint16_t i);
    tDisplaySoftwareConfiguration* selectedSwConfig();
    // DISPLAY_NONE_SELECTED without a hardware selection.
    uint16_t selectedSwConfig_Idx();
    bool selectDisplayArray(uint16_t i);
    tDisplayUnitArray* selectedDisplayArray();

    // Logical displays of the selected software configuration; 0 without one.
    uint16_t logicalDisplayCount();
    // Falls back to hardware and software configuration 0 where the selection
    // is not valid; returns the number of logical displays.
    uint16_t checkIntegrity();
    bool portActive(uint8_t port);

    int8_t _getDeviceRotation() const { return deviceRotation_; }
    void _setDeviceRotation(int r) { deviceRotation_ = tDisplayUnit::normalisedRotation(r); }

    // The selected array turned by the device rotation; empty without one.
    tDisplayUnitArray configuredDisplayArray();
    // *array becomes logical display n turned by the device rotation.
    bool getDisplayArrayByLogicalDisplayIdx(tDisplayUnitArray* array, uint16_t n);
    // Copies the selections and device rotation into other, which must hold
    // the same built-in table (a fresh model).
    bool getCopy(tDisplayConfig* other);

    void clear() { hardware_.clear(); }

private:
    std::vector<std::unique_ptr<tDisplayHardwareConfiguration>> hardware_;
    uint16_t selected_ = DISPLAY_NONE_SELECTED;
    int8_t deviceRotation_ = 0;
};
