/*
 * The state request carries a device name flag and a name, and the state reply reports the sign's
 * serial, current image, checksums, counters, versions, status, name, customer code and image ids.
 * set fills all of these in one call but leaves ranType_ and mobileEnabled_ as they are. In the
 * reply's field list the name and customer code come with since 2, the image ids with 3 and the
 * last two fields with 4.
 */
#include "protocol/pk_messageState.h"

void pk_messageStateReq::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "deviceNameFlag", 1, deviceNameFlag_);
    pk_field(v, 2, "deviceName", 1, deviceName_);
}

void pk_messageStateRsp::set(uint32_t deviceSerial, const tString& currentImage, const tString& configChecksum,
                             const tString& schedulesChecksum, uint64_t operatingTime_s, uint32_t imageUpdateCount,
                             const tString& appVersion, const tString& systemVersion, uint32_t eventCount,
                             const tString& statusText, const tString& deviceName, const tString& customerCode,
                             const std::vector<uint64_t>& imageIds) {
    deviceSerial_ = deviceSerial;
    currentImage_ = currentImage;
    configChecksum_ = configChecksum;
    schedulesChecksum_ = schedulesChecksum;
    operatingTime_s_ = operatingTime_s;
    imageUpdateCount_ = imageUpdateCount;
    appVersion_ = appVersion;
    systemVersion_ = systemVersion;
    eventCount_ = eventCount;
    statusText_ = statusText;
    deviceName_ = deviceName;
    customerCode_ = customerCode;
    // set takes the id list at any length; kMaxImageIds is only passed to the visitor in fields().
    imageIds_ = imageIds;
}

void pk_messageStateRsp::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "deviceSerial", 1, deviceSerial_);
    pk_field(v, 2, "currentImage", 1, currentImage_);
    pk_field(v, 3, "configChecksum", 1, configChecksum_);
    pk_field(v, 4, "schedulesChecksum", 1, schedulesChecksum_);
    pk_field(v, 5, "operatingTime", 1, operatingTime_s_);
    pk_field(v, 6, "imageUpdateCount", 1, imageUpdateCount_);
    pk_field(v, 7, "appVersion", 1, appVersion_);
    pk_field(v, 8, "systemVersion", 1, systemVersion_);
    pk_field(v, 9, "eventCount", 1, eventCount_);
    pk_field(v, 10, "statusText", 1, statusText_);
    pk_field(v, 11, "deviceName", 2, deviceName_);
    pk_field(v, 12, "customerCode", 2, customerCode_);
    v.unsignedListField(13, "imageIds", 3, imageIds_, kMaxImageIds);
    pk_field(v, 14, "ranType", 4, ranType_);
    pk_field(v, 15, "mobileEnabled", 4, mobileEnabled_);
}
