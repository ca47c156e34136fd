#pragma once
// A serial line on termios: raw 8N1 at one of the numbered speed settings.
// send and recv may run on two threads at once (a loop-back test sends on
// one and reads on the other); init and exit wait until neither is busy.
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "kt/tString.h"

class tSerial {
public:
    tSerial() = default;
    // Opens at once, as init does; isOpen() tells whether it worked.
    tSerial(const char* device, int setting, bool raw = true, bool exclusive = true, int flowControl = 0);
    ~tSerial();
    tSerial(const tSerial&) = delete;
    tSerial& operator=(const tSerial&) = delete;

    // The baud rate of a setting number, 0 for an unknown one.
    //   0 38400, 1 and 2 9600, 3 19200, 4 57600, 5 115200, 6 230400,
    //   7 460800, 8 500000, 9 1000000, 10 1152000, 11 1500000,
    //   12 2000000, 13 3000000.
    static unsigned baudOfSetting(int setting);

    // Opens the device (closing what was open).  raw: no echo, no line or
    // character processing, 8 data bits, no parity, one stop bit.
    // exclusive: no other open of the line succeeds while we hold it.
    // flowControl: 0 none, 1 RTS/CTS.  False (with a log line) when the
    // device cannot be opened or configured or the setting is unknown.
    bool init(const char* device, int setting, bool raw = true, bool exclusive = true, int flowControl = 0);
    void exit();
    bool isOpen() const;
    const std::string& device() const { return device_; }

    // Bytes written (waiting at most timeoutMs for the line to take them);
    // -1 when the port is closed or the write fails.
    int send(const void* data, int length, int timeoutMs = 1000);
    int send(const char* text);
    // Bytes read, waiting at most timeoutMs for the first; 0 when nothing
    // came, -1 when the port is closed or the read fails.
    int recv(void* buffer, int size, int timeoutMs = 0);
    // Reads until the text has arrived or timeoutMs passed; true when it
    // came.  ignoreCase compares without regard to letter case.  What was
    // read is kept (its last 4096 bytes at most) in received().
    bool recvExpect(const char* text, int timeoutMs, bool ignoreCase = false);
    tString received() const;

private:
    void closeLocked();

    mutable std::shared_mutex m_;
    int fd_ = -1;
    bool exclusive_ = false;
    std::string device_;
    mutable std::mutex receivedM_;
    tString received_;
};
