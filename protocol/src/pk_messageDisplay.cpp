/*
 * Field lists and builders for the display configuration reply: the reply holds a hardware
 * configuration name, a rotation and a list of display configurations, and each configuration
 * holds a list of logical displays. Callers build it by calling addDisplayConfiguration and then
 * addLogicalDisplay, which always fills the configuration added last. Each builder refuses once
 * its list is full.
 */
#include "protocol/pk_messageDisplay.h"

void pk_logicalDisplay::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "name", 1, name);
    pk_field(v, 2, "index", 1, index);
    pk_field(v, 3, "resolutionX", 1, resolutionX);
    pk_field(v, 4, "resolutionY", 1, resolutionY);
    pk_field(v, 5, "isDefault", 1, isDefault);
    // The position fields carry since 2, while every other field of a logical display carries
    // since 1.
    pk_field(v, 6, "positionX", 2, positionX);
    pk_field(v, 7, "positionY", 2, positionY);
}

void pk_displayConfiguration::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "name", 1, name);
    pk_field(v, 2, "index", 1, index);
    pk_field(v, 3, "current", 1, current);
    // The cap handed to the visitor is the same kMaxLogicalDisplays that addLogicalDisplay
    // enforces.
    pk_field(v, 4, "logicalDisplays", 1, logicalDisplays, pk_messageGetDisplayConfigurationRsp::kMaxLogicalDisplays);
}

bool pk_messageGetDisplayConfigurationRsp::addDisplayConfiguration(const tString& name, uint16_t index,
                                                                    bool current) {
    if (configurations_.size() >= kMaxConfigurations) return false;
    configurations_.emplace_back();
    configurations_.back().name = name;
    configurations_.back().index = index;
    configurations_.back().current = current;
    return true;
}

bool pk_messageGetDisplayConfigurationRsp::addLogicalDisplay(const tString& name, uint16_t index,
                                                              uint16_t resolutionX, uint16_t resolutionY,
                                                              bool isDefault, uint16_t positionX,
                                                              uint16_t positionY) {
    // With no configuration added yet there is nothing to attach to, so the call fails without
    // storing anything.
    if (configurations_.empty()) return false;
    std::deque<pk_logicalDisplay>& displays = configurations_.back().logicalDisplays;
    if (displays.size() >= kMaxLogicalDisplays) return false;
    displays.push_back(pk_logicalDisplay{name, index, resolutionX, resolutionY, isDefault, positionX, positionY});
    return true;
}

void pk_messageGetDisplayConfigurationRsp::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "hwConfigName", 1, hwConfigName_);
    pk_field(v, 2, "deviceRotation", 1, rotation_);
    pk_field(v, 3, "displayConfigurations", 1, configurations_, kMaxConfigurations);
}
