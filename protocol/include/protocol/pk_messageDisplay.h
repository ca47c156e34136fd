/*
 * The server's request for the display configuration, which has no fields, and the device's reply.
 * The reply holds the hardware configuration name, a rotation, and a list of software
 * configurations, each with its own list of logical displays. Nested records list their fields
 * through fields(visitor) like messages do. The reply is built in order: a configuration is added
 * first, then its logical displays, which always go to the configuration added last.
 */
#pragma once
// The server's question for the display configuration and the device's
// answer: the hardware configuration, and per software configuration its
// logical displays.
#include <deque>

#include "protocol/pk_message.h"

struct pk_logicalDisplay {
    tString name;
    uint16_t index = 0;
    uint16_t resolutionX = 0, resolutionY = 0;
    bool isDefault = false;
    uint16_t positionX = 0, positionY = 0;
    void fields(pk_fieldVisitor& v);
};

struct pk_displayConfiguration {
    tString name;
    uint16_t index = 0;
    bool current = false;
    // A deque keeps references to earlier items valid while more are appended at the end.
    std::deque<pk_logicalDisplay> logicalDisplays;
    void fields(pk_fieldVisitor& v);
};

class pk_messageGetDisplayConfigurationReq : public pk_message {
public:
    explicit pk_messageGetDisplayConfigurationReq(unsigned version)
        : pk_message(TYPE_GET_DISPLAY_CONFIGURATION_REQ, version) {}
    // With no fields, the encoded request is the message header alone.
    void fields(pk_fieldVisitor&) override {}
};

class pk_messageGetDisplayConfigurationRsp : public pk_message {
public:
    static constexpr size_t kMaxConfigurations = 64;
    static constexpr size_t kMaxLogicalDisplays = 64;

    explicit pk_messageGetDisplayConfigurationRsp(unsigned version)
        : pk_message(TYPE_GET_DISPLAY_CONFIGURATION_RSP, version) {}
    // Replaces both values together; the rotation is signed.
    void set(const tString& hwConfigName, int16_t deviceRotation) {
        hwConfigName_ = hwConfigName;
        rotation_ = deviceRotation;
    }
    // false when the list is full.
    bool addDisplayConfiguration(const tString& name, uint16_t index, bool current);
    // Adds to the configuration added last; false without one or when full.
    bool addLogicalDisplay(const tString& name, uint16_t index, uint16_t resolutionX, uint16_t resolutionY,
                           bool isDefault, uint16_t positionX, uint16_t positionY);

    const tString& getHwConfigName() const { return hwConfigName_; }
    int16_t getDeviceRotation() const { return rotation_; }
    unsigned displayConfigurationCount() const { return static_cast<unsigned>(configurations_.size()); }
    // Returns null past the end; the pointer stays valid while configurations are appended, until
    // the message is destroyed.
    const pk_displayConfiguration* getDisplayConfiguration(unsigned index) const {
        return index < configurations_.size() ? &configurations_[index] : nullptr;
    }
    void fields(pk_fieldVisitor& v) override;

private:
    tString hwConfigName_;
    int16_t rotation_ = 0;
    std::deque<pk_displayConfiguration> configurations_;
};
