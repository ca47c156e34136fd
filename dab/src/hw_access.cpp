/*
 * Drives the chip's host protocol over a serial bridge object. openPort reopens the port.
 * writeCommand waits for clear-to-send, sends the bytes by SPI, then waits for clear-to-send
 * again. readReply reads the status byte and the reply bytes. check_CTS polls readReply for the
 * status byte until a deadline. Every read of one object goes through the same readBuffer_.
 */
#include "hw_access.h"

#include <algorithm>
#include <cstring>

#include "chip_buffers.h"
#include "dab_log.h"
#include "kt/tTime.h"

cHw_Access::cHw_Access() : serial_(4), readBuffer_(kReplyBufferSize + 1) {}

bool cHw_Access::openPort() {
    // Closing first means an already open port is reopened rather than left as it was.
    if (portIsOpen()) closePort();
    return serial_.PortOpen() == CY_SUCCESS && portIsOpen();
}

bool cHw_Access::portIsOpen() { return serial_.PortIsOpen() == CY_SUCCESS; }

void cHw_Access::closePort() { serial_.PortClose(); }

int cHw_Access::check_CTS(int64_t timeout_ms) {
    const int64_t start = tTime::sysTime_ms();
    for (;;) {
        uint8_t status = 0;
        if (readReply(1, &status) != SUCCESS) {
            dab_log::print(dab_log::LOG_DBG1, "hw access: check_CTS readReply failed");
            return COMMAND_ERROR;
        }
        // Bit 7 of the status byte signals clear-to-send; the other bits are not looked at here.
        if (status & 0x80) return SUCCESS;
        const int64_t now = tTime::sysTime_ms();
        const int64_t remaining = start + timeout_ms - now;
        if (remaining <= 0) {
            dab_log::print(dab_log::LOG_DBG1, "hw access: check_CTS timeout occured");
            return COMMAND_ERROR;
        }
        // remaining can exceed timeout_ms only when now lies before start, i.e. the clock went
        // back: start 1000, timeout 2000, now 900 gives 2100.
        if (remaining > timeout_ms) {
            dab_log::print(dab_log::LOG_DBG1, "hw access: check_CTS timer overflow");
            return COMMAND_ERROR;
        }
        // The pause never runs past the deadline, so the last poll comes at most at the time-out.
        tTime::sleep(std::min(kCtsPollPause_ms, remaining));
    }
}

int cHw_Access::writeCommand(size_t length, const uint8_t* bytes) {
    if (check_CTS(kCtsTimeout_ms) != SUCCESS) return COMMAND_ERROR;
    CY_DATA_BUFFER buffer{const_cast<uint8_t*>(bytes), static_cast<uint32_t>(length), 0};
    if (serial_.SpiWrite(&buffer) != CY_SUCCESS) {
        dab_log::print(dab_log::LOG_DBG1, "hw access: error writing spi");
        return COMMAND_ERROR;
    }
    return check_CTS(kCtsTimeout_ms) == SUCCESS ? SUCCESS : COMMAND_ERROR;
}

int cHw_Access::readReply(size_t length, uint8_t* buffer) {
    // The upper bound keeps length + 1 within readBuffer_, which holds the answer slot plus
    // kReplyBufferSize bytes.
    if (!buffer || length == 0 || length > kReplyBufferSize) return INVALID_INPUT;
    // The read-reply command goes out as the first byte; the bridge clocks
    // zeros during a read, which is that command.
    CY_DATA_BUFFER read{readBuffer_.data(), static_cast<uint32_t>(length + 1), 0};
    if (serial_.SpiRead(&read) != CY_SUCCESS) return TIMEOUT;
    memcpy(buffer, readBuffer_.data() + 1, length);
    return SUCCESS;
}
