#pragma once
// A pseudo-terminal pair standing in for a serial line: the code under test
// opens devicePath() as its serial device, and the test (or a simulated
// peer such as a modem) talks on the other end.
#include <cstddef>
#include <string>

namespace testsupport {

class PtyPair {
public:
    PtyPair();  // throws when the system has no pseudo-terminals
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The device node the code under test opens.
    const std::string& devicePath() const { return path_; }

    // The peer's end.
    bool write(const std::string& bytes);
    // Whatever arrives within timeoutMs, at most maxBytes.
    std::string read(int timeoutMs, size_t maxBytes = 65536);
    // Reads until text has arrived or timeoutMs passed; everything read.
    std::string readUntil(const std::string& text, int timeoutMs);
    // Hangs up the peer's end: the code under test sees the line go.
    void closePeer();

private:
    int master_ = -1;
    int keeper_ = -1;  // holds the line open while the code under test reopens it
    std::string path_;
};

} // namespace testsupport
