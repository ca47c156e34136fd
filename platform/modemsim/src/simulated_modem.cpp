/*
 * Runs a simulated modem on pseudo-terminals. The constructor opens a control line, plus a data
 * line for USB, then starts serve, a thread that polls the masters every 10 ms. Control-line bytes
 * go through received, which splits them into command lines, asks the AtResponder for each answer
 * and writes it back; data-port bytes are read and dropped. One mutex guards the responder, power
 * state, link paths, buffers and the unsolicited deadline, and each locking method calls only
 * helpers that assume it is held. Power changes reset the responder and, for USB, create or remove
 * the symbolic links.
 */
#include "modemsim/simulated_modem.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace modemsim {

namespace {

// The modem's own time: real, as the kernel moves the bytes in real time.
long long nowMs() {
    // A steady clock keeps the unsolicited deadline unaffected by wall-clock changes.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Any speed not listed gives 0, so it matches no nonzero scripted rate.
unsigned baudOfSpeed(speed_t s) {
    switch (s) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B500000: return 500000;
    case B1000000: return 1000000;
    case B1152000: return 1152000;
    case B1500000: return 1500000;
    case B2000000: return 2000000;
    case B3000000: return 3000000;
    default: return 0;
    }
}

// The USSD network answer comes a while after the modem took the request.
constexpr long long kUssdDelayMs = 50;

} // namespace

SimulatedModem::Line SimulatedModem::openLine() {
    Line l;
    // posix_openpt, grantpt, unlockpt and ptsname_r must succeed in this order before the slave's
    // name can be opened.
    l.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (l.master < 0 || ::grantpt(l.master) != 0 || ::unlockpt(l.master) != 0 ||
        ::ptsname_r(l.master, name, sizeof name) != 0) {
        closeLine(l);
        throw std::runtime_error("no pseudo-terminal for the simulated modem");
    }
    // If this open fails, keeper stays negative and the line is returned without it. Raw mode
    // keeps the line discipline from echoing or translating the bytes.
    l.keeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (l.keeper >= 0) {
        termios tio{};
        if (::tcgetattr(l.keeper, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(l.keeper, TCSANOW, &tio);
        }
    }
    ::fcntl(l.master, F_SETFL, ::fcntl(l.master, F_GETFL) | O_NONBLOCK);
    l.path = name;
    return l;
}

void SimulatedModem::closeLine(Line& l) {
    if (l.keeper >= 0) ::close(l.keeper);
    if (l.master >= 0) ::close(l.master);
    // Resetting to -1 means a later call, or a call on a line that was never opened, closes
    // nothing.
    l.keeper = l.master = -1;
}

SimulatedModem::SimulatedModem(Attachment attachment, ModemScript script)
    : attachment_(attachment), defaultBaud_(script.baud), responder_(std::move(script)) {
    control_ = openLine();
    if (attachment_ == Attachment::Usb) {
        try {
            data_ = openLine();
        } catch (...) {
            closeLine(control_);
            throw;
        }
    }
    controlLine_ = control_.path;
    // For UART, one pseudo-terminal serves as both data and control line.
    dataLine_ = attachment_ == Attachment::Usb ? data_.path : control_.path;
    // The thread starts last because serve reads the descriptors without the lock.
    thread_ = std::thread(&SimulatedModem::serve, this);
}

SimulatedModem::~SimulatedModem() {
    // serve notices stop_ within one 10 ms poll and is joined before the lines close, so it never
    // touches a closed descriptor.
    stop_ = true;
    thread_.join();
    std::lock_guard<std::mutex> l(mutex_);
    removeLinks();
    dataLink_.clear();
    controlLink_.clear();
    closeLine(control_);
    closeLine(data_);
}

void SimulatedModem::placeAt(const std::string& dataPath, const std::string& controlPath) {
    std::lock_guard<std::mutex> l(mutex_);
    removeLinks();
    dataLink_ = dataPath;
    controlLink_ = attachment_ == Attachment::Usb ? controlPath : std::string();
    // USB links appear only while powered, whereas a UART link is placed at once and stays.
    if (powered_ || attachment_ == Attachment::Uart) placeLinks();
}

// Each path is unlinked first so that an existing file does not make symlink fail. If the data
// link fails, the control link is not attempted.
void SimulatedModem::placeLinks() {
    if (!dataLink_.empty()) {
        ::unlink(dataLink_.c_str());
        if (::symlink(dataLine_.c_str(), dataLink_.c_str()) != 0) return;
    }
    if (!controlLink_.empty()) {
        ::unlink(controlLink_.c_str());
        if (::symlink(controlLine_.c_str(), controlLink_.c_str()) != 0) return;
    }
}

void SimulatedModem::removeLinks() {
    if (!dataLink_.empty()) ::unlink(dataLink_.c_str());
    if (!controlLink_.empty()) ::unlink(controlLink_.c_str());
}

void SimulatedModem::lineChanged(unsigned, bool level) { setPowered(level); }

void SimulatedModem::setPowered(bool on) {
    std::lock_guard<std::mutex> l(mutex_);
    // Repeated reports of the same level do nothing, so only real transitions reset state.
    if (on == powered_) return;
    powered_ = on;
    // Half-received input and a pending USSD deadline are dropped on every power change.
    pending_.clear();
    unsolicitedDueMs_ = -1;
    if (on) {
        // Power-up relocks the SIM and restores the default rate. On power loss, a UART link stays
        // because that line always exists.
        responder_.reset(defaultBaud_);
        placeLinks();
    } else if (attachment_ == Attachment::Usb) {
        removeLinks();
    }
}

bool SimulatedModem::powered() const {
    std::lock_guard<std::mutex> l(mutex_);
    return powered_;
}

void SimulatedModem::edit(const std::function<void(ModemScript&)>& change) {
    std::lock_guard<std::mutex> l(mutex_);
    change(responder_.script());
}

ModemScript SimulatedModem::script() const {
    std::lock_guard<std::mutex> l(mutex_);
    return responder_.script();
}

std::vector<std::string> SimulatedModem::commands() const {
    std::lock_guard<std::mutex> l(mutex_);
    return responder_.commands();
}

std::string SimulatedModem::rawInput() const {
    std::lock_guard<std::mutex> l(mutex_);
    return raw_;
}

void SimulatedModem::clearCommands() {
    std::lock_guard<std::mutex> l(mutex_);
    responder_.clearCommands();
    raw_.clear();
}

unsigned SimulatedModem::baud() const {
    std::lock_guard<std::mutex> l(mutex_);
    return responder_.script().baud;
}

bool SimulatedModem::lineAtModemRate() const {
    if (attachment_ == Attachment::Usb) return true;
    // The pseudo-terminal's master reports the speed its other end set.
    termios tio{};
    if (::tcgetattr(control_.master, &tio) != 0) return false;
    // Input counts only when the rate the program set on its end equals the modem's current rate.
    // After at+ipr=9600, the program must switch to 9600 before its next command is understood.
    return baudOfSpeed(::cfgetospeed(&tio)) == responder_.script().baud;
}

void SimulatedModem::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // The master may accept only part of the answer. On a full buffer, send waits up to a
        // second for space and drops the rest on timeout or any other error.
        const ssize_t n = ::write(control_.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pf{control_.master, POLLOUT, 0};
            if (::poll(&pf, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

void SimulatedModem::received(const char* bytes, size_t n) {
    // Raw input is kept even when it is ignored, so tests can see what was sent to an unpowered
    // modem or at the wrong rate.
    raw_.append(bytes, n);
    if (!powered_ || !lineAtModemRate()) return;  // unpowered or at another rate: noise
    pending_.append(bytes, n);
    size_t end;
    // Either CR or LF ends a line, so a CRLF pair yields one command plus an empty line that is
    // skipped.
    while ((end = pending_.find_first_of("\r\n")) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.empty()) continue;
        send(responder_.answer(line));
        // The new rate applies only after the OK was written at the old one.
        if (const unsigned rate = responder_.takeRateSwitch()) responder_.script().baud = rate;
        // The deadline is set once per pending answer; later commands do not push it back.
        if (responder_.hasUnsolicited() && unsolicitedDueMs_ < 0) unsolicitedDueMs_ = nowMs() + kUssdDelayMs;
    }
}

void SimulatedModem::serve() {
    while (!stop_) {
        // For UART, data_.master is -1, so only the first entry is polled.
        pollfd fds[2] = {{control_.master, POLLIN, 0}, {data_.master, POLLIN, 0}};
        const int count = data_.master >= 0 ? 2 : 1;
        ::poll(fds, nfds_t(count), 10);
        char buf[512];
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0 || i == 1) continue;  // the data port is wvdial's; nothing here dials
            std::lock_guard<std::mutex> l(mutex_);
            received(buf, size_t(n));
        }
        std::lock_guard<std::mutex> l(mutex_);
        // This check runs after every poll, so the USSD answer goes out within about 10 ms of its
        // due time, and only while powered.
        if (unsolicitedDueMs_ >= 0 && nowMs() >= unsolicitedDueMs_) {
            unsolicitedDueMs_ = -1;
            const std::string u = responder_.takeUnsolicited();
            if (powered_ && !u.empty()) send(u);
        }
    }
}

} // namespace modemsim
