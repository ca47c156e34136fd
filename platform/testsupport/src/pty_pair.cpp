/*
 * Opens a pseudo-terminal master and keeps a slave descriptor open on the same device; the master,
 * made non-blocking, is the peer's end. write loops over partial writes and waits up to a second
 * for room whenever the master would block. read gathers data until a short quiet gap, and
 * readUntil calls read repeatedly against one deadline. After closePeer, write of non-empty bytes
 * returns false and read returns nothing.
 */
#include "testsupport/pty_pair.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A master that opened but failed grantpt or unlockpt is closed before the throw, so no
    // descriptor is left open.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal");
    }
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw std::runtime_error("no pseudo-terminal name");
    }
    path_ = name;
    // Without an open slave, reads on the master fail; the keeper also makes
    // the line raw before the code under test configures it.
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the keeper cannot be opened, construction still succeeds with keeper_ at -1 and the line
    // keeps its default settings.
    if (keeper_ >= 0) {
        termios tio{};
        if (::tcgetattr(keeper_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(keeper_, TCSANOW, &tio);
        }
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
}

bool PtyPair::write(const std::string& bytes) {
    size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // On EAGAIN, poll waits up to a second for room. A timeout or error gives up with
            // false, and the bytes written so far stay sent.
            pollfd pf{master_, POLLOUT, 0};
            if (::poll(&pf, 1, 1000) <= 0) return false;
        } else {
            return false;
        }
    }
    return done == bytes.size();
}

std::string PtyPair::read(int timeoutMs, size_t maxBytes) {
    std::string out;
    if (master_ < 0) return out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    while (out.size() < maxBytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd pf{master_, POLLIN, 0};
        // The first wait uses all the time left; once something has arrived, each further wait is
        // only 20 ms, so a burst is gathered without waiting out the deadline. For example,
        // read(1000) with bytes arriving at 300 ms returns at about 320 ms.
        if (::poll(&pf, 1, out.empty() ? static_cast<int>(left < 0 ? 0 : left) : 20) <= 0) break;
        size_t want = maxBytes - out.size() < sizeof buf ? maxBytes - out.size() : sizeof buf;
        ssize_t n = ::read(master_, buf, want);
        // A read error or end of file ends the read with what was gathered.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

std::string PtyPair::readUntil(const std::string& text, int timeoutMs) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The deadline is checked before each read, and all of out is searched, so text split
        // across two reads is still found.
        if (left <= 0) break;
        out += read(static_cast<int>(left));
    }
    return out;
}

void PtyPair::closePeer() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

} // namespace testsupport
