/*
 * Declares the server's state request and the device's state reply. The request carries a device
 * name together with a flag that says whether the server is handing over a new name. The reply
 * gathers the device's serial, current image, configuration and schedule checksums, counters,
 * version texts, status, name, customer code and image ids through one set() call, and the modem
 * state through setMobileState(). Both classes expose their members to a pk_fieldVisitor through
 * fields().
 */
#pragma once
// The server's state request and the device's state reply.
#include <vector>

#include "protocol/pk_message.h"

class pk_messageStateReq : public pk_message {
public:
    explicit pk_messageStateReq(unsigned version) : pk_message(TYPE_STATE_REQ, version) {}
    // With flag 1 the server hands the device a new name.
    void set(uint8_t deviceNameFlag, const tString& deviceName) {
        // Flag and name are stored as given, with no check that they agree; a name stored with
        // flag 0 is kept as well.
        deviceNameFlag_ = deviceNameFlag;
        deviceName_ = deviceName;
    }
    uint8_t getDeviceNameFlag() const { return deviceNameFlag_; }
    const tString& getDeviceName() const { return deviceName_; }
    void fields(pk_fieldVisitor& v) override;

private:
    uint8_t deviceNameFlag_ = 0;
    tString deviceName_;
};

class pk_messageStateRsp : public pk_message {
public:
    explicit pk_messageStateRsp(unsigned version) : pk_message(TYPE_STATE_RSP, version) {}
    // Takes thirteen values that fill every member up to imageIds_; the modem type and mobile
    // switch are not among its parameters.
    void set(uint32_t deviceSerial, const tString& currentImage, const tString& configChecksum,
             const tString& schedulesChecksum, uint64_t operatingTime_s, uint32_t imageUpdateCount,
             const tString& appVersion, const tString& systemVersion, uint32_t eventCount,
             const tString& statusText, const tString& deviceName, const tString& customerCode,
             const std::vector<uint64_t>& imageIds);
    // Radio access technology of the modem and whether mobile use is on.
    void setMobileState(uint8_t ranType, bool enabled) {
        ranType_ = ranType;
        mobileEnabled_ = enabled;
    }

    uint32_t getDeviceSerial() const { return deviceSerial_; }
    const tString& getCurrentImage() const { return currentImage_; }
    const tString& getConfigChecksum() const { return configChecksum_; }
    const tString& getSchedulesChecksum() const { return schedulesChecksum_; }
    uint64_t getOperatingTime_s() const { return operatingTime_s_; }
    uint32_t getImageUpdateCount() const { return imageUpdateCount_; }
    const tString& getAppVersion() const { return appVersion_; }
    const tString& getSystemVersion() const { return systemVersion_; }
    uint32_t getEventCount() const { return eventCount_; }
    const tString& getStatusText() const { return statusText_; }
    const tString& getDeviceName() const { return deviceName_; }
    const tString& getCustomerCode() const { return customerCode_; }
    // A reference to the member itself, so it reflects later changes to the list and lives only as
    // long as the message.
    const std::vector<uint64_t>& getImageIds() const { return imageIds_; }
    uint8_t getRanType() const { return ranType_; }
    bool getMobileEnabled() const { return mobileEnabled_; }
    void fields(pk_fieldVisitor& v) override;

    // The largest number of image ids the reply is declared to hold.
    static constexpr size_t kMaxImageIds = 4096;

private:
    uint32_t deviceSerial_ = 0;
    tString currentImage_;
    tString configChecksum_;
    tString schedulesChecksum_;
    uint64_t operatingTime_s_ = 0;
    uint32_t imageUpdateCount_ = 0;
    tString appVersion_;
    tString systemVersion_;
    uint32_t eventCount_ = 0;
    tString statusText_;
    tString deviceName_;
    tString customerCode_;
    std::vector<uint64_t> imageIds_;
    // Stay 0 and false until setMobileState() runs.
    uint8_t ranType_ = 0;
    bool mobileEnabled_ = false;
};
