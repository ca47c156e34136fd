#pragma once
// The receiver's host protocol over the bridge: wait for clear-to-send,
// write a command, read a reply.  Every SPI transaction that reads starts
// with the chip's read-reply command byte, whose answer slot is dropped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cy_serial.h"

class cHw_Access {
public:
    static constexpr int64_t kCtsTimeout_ms = 2000;
    // Pause between two status polls: the chip answers within microseconds
    // to a few milliseconds, and a busy loop would load the USB bus.
    static constexpr int64_t kCtsPollPause_ms = 1;

    cHw_Access();

    bool openPort();
    bool portIsOpen();
    void closePort();

    // 0 once CTS is seen; COMMAND_ERROR on a failed read, time-out or a
    // clock that went back.
    int check_CTS(int64_t timeout_ms);
    // 0 when CTS came, the bytes went out and CTS came again; else COMMAND_ERROR.
    int writeCommand(size_t length, const uint8_t* bytes);
    // length reply bytes (status first) into buffer; TIMEOUT on failure.
    int readReply(size_t length, uint8_t* buffer);

    cCySerial& serial() { return serial_; }

private:
    cCySerial serial_;
    std::vector<uint8_t> readBuffer_;  // the answer slot plus the longest reply
};
