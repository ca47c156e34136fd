/*
 * Opens a serial line as a non-blocking descriptor, sets its speed and framing, and moves bytes
 * over it with deadlines measured on steady_clock. init() and exit() replace or close the
 * descriptor under the exclusive side of a shared mutex, while send() and recv() hold the shared
 * side. Several transfers can therefore run together, but never while the line is being reopened.
 * recvExpect() builds on recv(): it gathers a bounded tail of incoming text until a wanted string
 * appears, and stores that tail for received() under its own mutex.
 */
#include "kt/tSerial.h"

#include "kt/log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
struct Speed {
    unsigned baud;
    speed_t code;
};

// Indexed by the setting number.
const Speed kSpeeds[] = {
    {38400, B38400},     {9600, B9600},       {9600, B9600},       {19200, B19200},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000},
};
// The valid settings are 0 up to, but not including, this count.
constexpr int kSettings = static_cast<int>(sizeof kSpeeds / sizeof kSpeeds[0]);
// recvExpect keeps at least this many of the most recent bytes.
constexpr size_t kReceivedKeep = 4096;

// Waits on the line are real time: the kernel does the waiting.
using Clock = std::chrono::steady_clock;

// Milliseconds left, cut toward zero and never negative, so 0.9 ms left counts as 0 and ends a
// wait.
int serialMsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

bool containsText(const std::string& hay, const std::string& needle, bool ignoreCase) {
    if (!ignoreCase) return hay.find(needle) != std::string::npos;
    // Bytes are compared through unsigned char, because passing a negative char to tolower is
    // undefined.
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != hay.end();
}
} // namespace

// The result of init() is dropped here; callers check isOpen().
tSerial::tSerial(const char* device, int setting, bool raw, bool exclusive, int flowControl) {
    init(device, setting, raw, exclusive, flowControl);
}

tSerial::~tSerial() { exit(); }

// Gives 0 for a setting outside the table.
unsigned tSerial::baudOfSetting(int setting) {
    return setting >= 0 && setting < kSettings ? kSpeeds[setting].baud : 0;
}

bool tSerial::init(const char* device, int setting, bool raw, bool exclusive, int flowControl) {
    std::unique_lock<std::shared_mutex> l(m_);
    // Any line already open is closed first, so a failed init() leaves the object closed.
    closeLocked();
    device_ = device ? device : "";
    if (setting < 0 || setting >= kSettings) {
        kt::logf("serial %s: unknown setting %d", device_.c_str(), setting);
        return false;
    }
    if (device_.empty()) return false;
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK keeps open, read
    // and write from waiting, which the poll loops below rely on.
    int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        kt::logf("serial %s: cannot open (%s)", device_.c_str(), std::strerror(errno));
        return false;
    }
    if (!::isatty(fd)) {
        kt::logf("serial %s: not a serial line", device_.c_str());
        ::close(fd);
        return false;
    }
    // The line lock keeps our own other users off (the kernel's exclusive
    // mode does not hold against root, which the device program runs as).
    if (exclusive && (::flock(fd, LOCK_EX | LOCK_NB) < 0 || ::ioctl(fd, TIOCEXCL) < 0)) {
        // errno comes from whichever of flock or TIOCEXCL failed. Closing the descriptor also
        // drops a flock that did succeed.
        kt::logf("serial %s: in use elsewhere (%s)", device_.c_str(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    termios tio{};
    bool ok = ::tcgetattr(fd, &tio) == 0;
    if (ok) {
        if (raw) ::cfmakeraw(&tio);
        // Forces 8 data bits, no parity and one stop bit. CLOCAL ignores modem status lines and
        // CREAD enables the receiver. RTS/CTS is turned on only when flowControl is exactly 1.
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        if (flowControl == 1) tio.c_cflag |= CRTSCTS;
        // With VMIN and VTIME both 0, read returns at once with whatever is waiting, or 0 when
        // nothing is.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ok = ::cfsetispeed(&tio, kSpeeds[setting].code) == 0 && ::cfsetospeed(&tio, kSpeeds[setting].code) == 0 &&
             ::tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    if (!ok) {
        kt::logf("serial %s: cannot set %u baud (%s)", device_.c_str(), kSpeeds[setting].baud, std::strerror(errno));
        // Gives back the exclusive mode taken above before the descriptor goes.
        if (exclusive) ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    exclusive_ = exclusive;
    return true;
}

// The caller must hold m_ exclusively.
void tSerial::closeLocked() {
    if (fd_ < 0) return;
    // Exclusive use belongs to the line, not to our descriptor: give it back.
    if (exclusive_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

void tSerial::exit() {
    std::unique_lock<std::shared_mutex> l(m_);
    closeLocked();
}

bool tSerial::isOpen() const {
    std::shared_lock<std::shared_mutex> l(m_);
    return fd_ >= 0;
}

// Returns the bytes written, which can be fewer than length when the deadline passes. It returns
// -1 only for bad arguments, a closed line, or a hard error before any byte went out. For example,
// with timeout 0, if 60 of 100 bytes go out before EAGAIN, the result is 60.
int tSerial::send(const void* data, int length, int timeoutMs) {
    std::shared_lock<std::shared_mutex> l(m_);
    if (fd_ < 0 || !data || length < 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    while (sent < length) {
        ssize_t n = ::write(fd_, p + sent, static_cast<size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return sent > 0 ? sent : -1;
        const int left = serialMsLeft(deadline);
        // The poll result is not checked; the loop retries the write and checks the deadline
        // again.
        if (left == 0) break;
        pollfd pf{fd_, POLLOUT, 0};
        ::poll(&pf, 1, left);
    }
    return sent;
}

// Sends strlen bytes, so the terminating NUL is not sent.
int tSerial::send(const char* text) { return text ? send(text, static_cast<int>(std::strlen(text))) : -1; }

// Returns the first chunk read, 0 on timeout and -1 on error or hang-up. It waits at most once:
// after poll wakes, timeoutMs becomes 0, so a read that still finds nothing returns 0 instead of
// waiting again.
int tSerial::recv(void* buffer, int size, int timeoutMs) {
    std::shared_lock<std::shared_mutex> l(m_);
    if (fd_ < 0 || !buffer || size <= 0) return -1;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // 0 from a line means nothing waiting (VMIN 0), like EAGAIN.
        if (timeoutMs <= 0) return 0;
        pollfd pf{fd_, POLLIN, 0};
        int r = ::poll(&pf, 1, timeoutMs);
        if (r == 0) return 0;
        if (r < 0 && errno != EINTR) return -1;
        // A line whose other end is gone reports a hang-up for ever.
        if (pf.revents & (POLLERR | POLLNVAL)) return -1;
        // A hang-up that still has data readable goes round once more, so that data is read first.
        if ((pf.revents & POLLHUP) && !(pf.revents & POLLIN)) return -1;
        timeoutMs = 0;
    }
}

// A null or empty text matches at once and stores an empty received_. Otherwise each recv() waits
// for the time left until the deadline.
bool tSerial::recvExpect(const char* text, int timeoutMs, bool ignoreCase) {
    const std::string wanted = text ? text : "";
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::string got;
    // The kept tail is at least twice the wanted length, so a match split across chunks survives
    // trimming. For example, a 3000-byte text keeps 6000 bytes.
    const size_t keep = std::max(kReceivedKeep, 2 * wanted.size());
    bool found = wanted.empty();
    char buf[512];
    while (!found) {
        const int left = serialMsLeft(deadline);
        int n = recv(buf, sizeof buf, left);
        if (n < 0) break;
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            // The match is tested on the whole gathered text before it is trimmed.
            found = containsText(got, wanted, ignoreCase);
            if (got.size() > keep) got.erase(0, got.size() - keep);
        } else if (left == 0) {
            break;
        }
    }
    // Stored even on failure, so the caller can see what came instead.
    std::lock_guard<std::mutex> l(receivedM_);
    received_ = got;
    return found;
}

tString tSerial::received() const {
    std::lock_guard<std::mutex> l(receivedM_);
    return received_;
}
