/*
 * Models display setups as a three-level tree: hardware configurations own software
 * configurations, which own display unit arrays, and each level remembers a selected index. The
 * constructor fills the tree from the built-in display_table. Most queries go down through the
 * current selections and return null, 0 or false when a level has no valid selection.
 * checkIntegrity falls back to index 0 where a selection is invalid. Arrays handed out are rotated
 * by deviceRotation_.
 */
#include "core/tDisplayConfig.h"

#include <cstdio>

#include "display_table.h"

// --- software configuration ------------------------------------------------

void tDisplaySoftwareConfiguration::addConfiguration(const tDisplayUnitArray& array) {
    // The array is stored as a copy, with its units marked active.
    arrays_.push_back(std::make_unique<tDisplayUnitArray>(array));
    arrays_.back()->setActive();
}

tDisplayUnitArray* tDisplaySoftwareConfiguration::get(uint32_t i) {
    return i < arrays_.size() ? arrays_[i].get() : nullptr;
}

const tDisplayUnitArray* tDisplaySoftwareConfiguration::get(uint32_t i) const {
    return i < arrays_.size() ? arrays_[i].get() : nullptr;
}

bool tDisplaySoftwareConfiguration::selectDisplayArray(uint16_t i) {
    // DISPLAY_NONE_SELECTED is accepted even though it indexes no array; any other index must
    // exist.
    if (i >= count() && i != DISPLAY_NONE_SELECTED) {
        std::puts("tDisplaySoftwareConfiguration::selectDisplayArray failed, invalid display array selected\r");
        return false;
    }
    selected_ = i;
    return true;
}

tDisplayUnit* tDisplaySoftwareConfiguration::getDisplayUnit(uint8_t port) {
    // Arrays are searched in the order they were added, and the first unit on that port wins,
    // whether or not its array is selected.
    for (auto& array : arrays_)
        if (tDisplayUnit* unit = array->getDisplayUnit(port)) return unit;
    return nullptr;
}

// --- hardware configuration ------------------------------------------------

tDisplaySoftwareConfiguration* tDisplayHardwareConfiguration::add(const tString& name) {
    software_.push_back(std::make_unique<tDisplaySoftwareConfiguration>(name));
    return software_.back().get();
}

tDisplaySoftwareConfiguration* tDisplayHardwareConfiguration::get(uint32_t i) {
    return i < software_.size() ? software_[i].get() : nullptr;
}

const tDisplaySoftwareConfiguration* tDisplayHardwareConfiguration::get(uint32_t i) const {
    return i < software_.size() ? software_[i].get() : nullptr;
}

bool tDisplayHardwareConfiguration::selectSwConfig(uint16_t i) {
    // Unlike the array level, no "none" index is accepted here.
    if (i >= count()) {
        std::puts("tDisplayHardwareConfiguration::selectSwConfig failed, invalid software config selected\r");
        return false;
    }
    selected_ = i;
    return true;
}

bool tDisplayHardwareConfiguration::selectDisplayArray(uint16_t i) {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    if (!software) {
        std::puts("tDisplayConfig::selectSwConfig failed, invalid hardware config selected\r");
        return false;
    }
    return software->selectDisplayArray(i);
}

tDisplayUnitArray* tDisplayHardwareConfiguration::selectedDisplayArray() {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    return software ? software->selectedDisplayArray() : nullptr;
}

tDisplayUnit* tDisplayHardwareConfiguration::getDisplayUnit(uint8_t port) {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    return software ? software->getDisplayUnit(port) : nullptr;
}

void tDisplayHardwareConfiguration::copyTo(tDisplayHardwareConfiguration* other) const {
    if (!other) return;
    // Only the selected software index and the SPI limit are copied; the software configurations
    // themselves are not.
    other->selected_ = selected_;
    other->maxSpiFreq_MHz_ = maxSpiFreq_MHz_;
}

// --- model -----------------------------------------------------------------

tDisplayConfig::tDisplayConfig() {
    using namespace display_table;
    // Adds one hardware configuration per built-in panel in table order, so a row's hardware field
    // is also its index here.
    for (size_t h = 0; h < kBuiltInHardwareCount; ++h) add(kBuiltInHardware[h].name, kMaxSpiFreq_MHz);
    for (size_t a = 0; a < kBuiltInArrayCount; ++a) {
        const Array& row = kBuiltInArrays[a];
        const Hardware& panel = kBuiltInHardware[row.hardware];
        tDisplayHardwareConfiguration* hardware = get(row.hardware);
        // The newest software configuration of that hardware is reused when its name matches the
        // row. With none yet, count() - 1u wraps to the largest value, get returns null and one is
        // added. Rows (hw 0, "A"), (hw 0, "A"), (hw 0, "B") give "A" with two arrays and "B" with
        // one; a later "A" row would start a new "A".
        tDisplaySoftwareConfiguration* software = hardware->get(hardware->count() - 1u);
        if (!software || software->name() != row.software) software = hardware->add(row.software);
        tDisplayUnitArray array(tString(row.name));
        array.init(row.columns, row.rows, row.name);
        // Reads columns × rows entries from the row's unit list; each unit takes the panel's
        // resolution and type and its own port and rotation.
        for (unsigned u = 0; u < unsigned(row.columns * row.rows); ++u) {
            const Unit& place = row.units[u];
            const tDisplayUnit unit(place.port, place.rotation, panel.resX, panel.resY, panel.type);
            array.configDisplayUnit(place.column, place.row, &unit, 0);
        }
        software->addConfiguration(array);
    }
}

tDisplayHardwareConfiguration* tDisplayConfig::add(const tString& name, uint8_t maxSpiFreq_MHz) {
    hardware_.push_back(std::make_unique<tDisplayHardwareConfiguration>(name, maxSpiFreq_MHz));
    return hardware_.back().get();
}

tDisplayHardwareConfiguration* tDisplayConfig::get(uint32_t i) {
    return i < hardware_.size() ? hardware_[i].get() : nullptr;
}

const tDisplayHardwareConfiguration* tDisplayConfig::get(uint32_t i) const {
    return i < hardware_.size() ? hardware_[i].get() : nullptr;
}

bool tDisplayConfig::selectHwConfig(uint16_t i) {
    if (i >= count()) {
        std::puts("tDisplayConfig::selectHwConfig failed, invalid hardware selected\r");
        return false;
    }
    selected_ = i;
    return true;
}

bool tDisplayConfig::selectSwConfigByIndex(uint16_t i) {
    tDisplayHardwareConfiguration* hardware = selectedHwConfig();
    if (!hardware) {
        std::puts("tDisplayConfig::selectSwConfig failed, invalid hardware config selected\r");
        return false;
    }
    return hardware->selectSwConfig(i);
}

tDisplaySoftwareConfiguration* tDisplayConfig::selectedSwConfig() {
    tDisplayHardwareConfiguration* hardware = selectedHwConfig();
    return hardware ? hardware->selectedSwConfig() : nullptr;
}

uint16_t tDisplayConfig::selectedSwConfig_Idx() {
    tDisplayHardwareConfiguration* hardware = selectedHwConfig();
    return hardware ? hardware->selectedSwConfig_Idx() : DISPLAY_NONE_SELECTED;
}

bool tDisplayConfig::selectDisplayArray(uint16_t i) {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    if (!software) {
        std::puts("tDisplayConfig::selectDisplayArray failed, invalid software config selected\r");
        return false;
    }
    return software->selectDisplayArray(i);
}

tDisplayUnitArray* tDisplayConfig::selectedDisplayArray() {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    return software ? software->selectedDisplayArray() : nullptr;
}

uint16_t tDisplayConfig::logicalDisplayCount() {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    return software ? software->count() : 0;
}

uint16_t tDisplayConfig::checkIntegrity() {
    // A missing selection at either level falls back to index 0, which still fails when that level
    // is empty; the result is the array count of the selected software configuration, 0 if there
    // is none.
    if (!selectedHwConfig()) selectHwConfig(0);
    tDisplayHardwareConfiguration* hardware = selectedHwConfig();
    if (hardware && !hardware->selectedSwConfig()) hardware->selectSwConfig(0);
    return logicalDisplayCount();
}

bool tDisplayConfig::portActive(uint8_t port) {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    if (!software) return false;
    // Any array of the selected software configuration counts, not only the selected array.
    for (uint16_t i = 0; i < software->count(); ++i)
        if (software->get(i)->portActive(port)) return true;
    return false;
}

tDisplayUnitArray tDisplayConfig::configuredDisplayArray() {
    const tDisplayUnitArray* array = selectedDisplayArray();
    // Returns a copy rotated by deviceRotation_, or an empty unnamed array when nothing is
    // selected.
    return array ? array->rotate(deviceRotation_) : tDisplayUnitArray(tString());
}

bool tDisplayConfig::getDisplayArrayByLogicalDisplayIdx(tDisplayUnitArray* array, uint16_t n) {
    tDisplaySoftwareConfiguration* software = selectedSwConfig();
    const tDisplayUnitArray* logical = software ? software->get(n) : nullptr;
    if (!array || !logical) return false;
    *array = logical->rotate(deviceRotation_);
    return true;
}

bool tDisplayConfig::getCopy(tDisplayConfig* other) {
    if (!other) return false;
    other->deviceRotation_ = deviceRotation_;
    // Selections are made by index in other, so this succeeds only when other has entries at the
    // same hardware and software indices; deviceRotation_ is copied even if a later step fails.
    if (!other->selectHwConfig(selected_) || !other->selectSwConfigByIndex(selectedSwConfig_Idx())) return false;
    tDisplayHardwareConfiguration* mine = selectedHwConfig();
    tDisplayHardwareConfiguration* theirs = other->selectedHwConfig();
    if (!mine || !theirs || !mine->selectedSwConfig() || !theirs->selectedSwConfig()) return false;
    mine->copyTo(theirs);
    // The display array index is set last because it is checked against other's selected software
    // configuration.
    return theirs->selectedSwConfig()->selectDisplayArray(mine->selectedSwConfig()->selectedDisplayArray_Idx());
}
