/*
 * Finds the board's bridge among those the bridge library lists and moves SPI transfers through
 * it. PortOpen initialises the library, scans devices by vendor and product id and opens the first
 * SPI interface of the first match. SpiRead and SpiWrite share one transfer that counts
 * consecutive failures and closes the port past the limit. The handle, device info and error count
 * are touched under lock_, and closeLocked expects its caller to hold it.
 */
#include "cy_serial.h"

#include "dab_log.h"

// The argument is ignored.
cCySerial::cCySerial(int) {}

cCySerial::~cCySerial() { PortClose(); }

int cCySerial::PortOpen() {
    tLockGuard guard(lock_, "PortOpen");
    // Reopening first closes the old handle and exits the library before it is initialised again.
    if (handle_) closeLocked();
    errorCount_ = 0;
    int result = CyLibraryInit();
    if (result != CY_SUCCESS) return result;
    deviceCount_ = 0;
    result = CyGetListofDevices(&deviceCount_);
    if (result != CY_SUCCESS) return result;
    for (uint8_t device = 0; device < deviceCount_; ++device) {
        if (CyGetDeviceInfo(device, &deviceInfo_) != CY_SUCCESS) continue;
        if (deviceInfo_.vidPid.vid != kVendorId || deviceInfo_.vidPid.pid != kProductId) continue;
        // Bounded by both counts so deviceType is never indexed past CY_MAX_INTERFACES.
        for (uint8_t itf = 0; itf < deviceInfo_.numInterfaces && itf < CY_MAX_INTERFACES; ++itf) {
            if (deviceInfo_.deviceType[itf] != CY_TYPE_SPI) continue;
            result = CyOpen(device, itf, &handle_);
            if (result != CY_SUCCESS) handle_ = nullptr;
            else PrintDeviceInfo();
            // The first SPI interface of the first matching device decides the result; on failure
            // no other device is tried.
            return result;
        }
    }
    // Found nothing to open: a failure, not the last call's success.
    return CY_ERROR_NO_DEVICE;
}

int cCySerial::PortIsOpen() {
    tLockGuard guard(lock_, "PortIsOpen");
    return handle_ ? CY_SUCCESS : CY_ERROR_INVALID_HANDLE;
}

int cCySerial::SpiRead(CY_DATA_BUFFER* buffer) { return transfer(buffer, nullptr); }

int cCySerial::SpiWrite(CY_DATA_BUFFER* buffer) { return transfer(nullptr, buffer); }

int cCySerial::transfer(CY_DATA_BUFFER* read, CY_DATA_BUFFER* write) {
    tLockGuard guard(lock_, "spi");
    if (!handle_) return CY_ERROR_INVALID_HANDLE;
    int result = CySpiReadWrite(handle_, read, write, kTransferTimeout_ms);
    if (result == CY_SUCCESS) {
        errorCount_ = 0;
        return result;
    }
    // The count before this failure is compared: from 0, the 102nd failure in a row closes the
    // port, after which transfers fail on the handle check without counting.
    if (errorCount_++ > kMaxErrorStreak) closeLocked();
    return result;
}

void cCySerial::PortClose() {
    tLockGuard guard(lock_, "PortClose");
    closeLocked();
}

void cCySerial::closeLocked() {
    if (handle_) {
        CyClose(handle_);
        handle_ = nullptr;
    }
    // The library is exited even when no handle was open.
    CyLibraryExit();
}

uint32_t cCySerial::errorCount() const {
    tLockGuard guard(lock_, "errorCount");
    return errorCount_;
}

void cCySerial::PrintDeviceInfo() {
    tLockGuard guard(lock_, "PrintDeviceInfo");
    const CY_DEVICE_INFO& d = deviceInfo_;
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: name         : %s", d.productName);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: pid/vid      : 0x%04x/0x%04x", d.vidPid.pid, d.vidPid.vid);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: manufacterer : %s", d.manufacturerName);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: serial       : %s", d.serialNum);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: interfaces   : %02u", d.numInterfaces);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: interface 0  : %02u", d.deviceClass[0]);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: interface 1  : %02u", d.deviceClass[1]);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: Type 0       : %x", d.deviceType[0]);
    dab_log::print(dab_log::LOG_INFO, "cyDevInfo: Type 1       : %x", d.deviceType[1]);
}
