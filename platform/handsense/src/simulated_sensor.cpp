/*
 * Plays the sensor's end of a pseudo-terminal: the master side is the sensor, and the slave's name
 * is the line the program opens. One mutex guards the descriptors, the path and the link, which
 * unplug and plugIn replace; sendBytes writes under it, whether called by a test or by the serve
 * thread. serve polls the master without blocking, decodes what the program sends and answers
 * identify frames with the configured firmware version.
 */
#include "handsense/simulated_sensor.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "handsense/wire.h"

namespace handsense {

SimulatedSensor::SimulatedSensor(uint8_t firmwareMajor, uint8_t firmwareMinor)
    : major_(firmwareMajor), minor_(firmwareMinor) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        // The line is opened before the thread starts, so a throw here leaves no thread to join.
        if (!openLine()) throw std::runtime_error("no pseudo-terminal for the simulated gesture sensor");
    }
    thread_ = std::thread(&SimulatedSensor::serve, this);
}

SimulatedSensor::~SimulatedSensor() {
    stop_ = true;
    // Joined first, so serve can no longer answer on a line that is being closed.
    thread_.join();
    std::lock_guard<std::mutex> l(mutex_);
    closeLine();
    if (!link_.empty()) ::unlink(link_.c_str());
}

bool SimulatedSensor::openLine() {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) ::close(master);
        return false;
    }
    // Terminal settings belong to the terminal, not to a descriptor. Raw mode set through keeper_
    // therefore also holds for the program's end: no echo and no line editing of frame bytes.
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper_ >= 0) {
        termios tio{};
        if (::tcgetattr(keeper_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(keeper_, TCSANOW, &tio);
        }
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The master was made non-blocking just above. A full line then makes write in sendBytes fail
    // with EAGAIN instead of blocking with the mutex held.
    master_ = master;
    path_ = name;
    // An earlier link is pointed at the new slave name, since each new pseudo-terminal may get a
    // different one.
    if (!link_.empty()) {
        ::unlink(link_.c_str());
        if (::symlink(path_.c_str(), link_.c_str()) != 0) return false;
    }
    return true;
}

void SimulatedSensor::closeLine() {
    if (keeper_ >= 0) ::close(keeper_);
    if (master_ >= 0) ::close(master_);
    keeper_ = master_ = -1;
    // An empty path marks the sensor as unplugged for devicePath and linkAt.
    path_.clear();
}

std::string SimulatedSensor::devicePath() const {
    std::lock_guard<std::mutex> l(mutex_);
    return path_;
}

bool SimulatedSensor::linkAt(const std::string& path) {
    std::lock_guard<std::mutex> l(mutex_);
    ::unlink(path.c_str());
    // While unplugged only the path is recorded; openLine makes the link at the next plugIn.
    if (!path_.empty() && ::symlink(path_.c_str(), path.c_str()) != 0) return false;
    link_ = path;
    return true;
}

void SimulatedSensor::setAnswering(bool answering) { answering_ = answering; }

unsigned SimulatedSensor::identifyRequests() const { return identifies_.load(); }

bool SimulatedSensor::sendBytes(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(mutex_);
    size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pf{master_, POLLOUT, 0};
            // On a full line this waits up to a second for room, still holding the mutex, so an
            // unplug cannot close master_ in the middle of a frame.
            if (::poll(&pf, 1, 1000) <= 0) return false;
        } else {
            return false;
        }
    }
    return master_ >= 0 && done == bytes.size();
}

bool SimulatedSensor::sendGesture(uint8_t code) { return sendBytes(encodeFrame(kGesture, &code, 1)); }

bool SimulatedSensor::sendProximity(uint16_t reading) {
    // Big-endian: 800 is sent as 0x03, 0x20.
    const uint8_t payload[2] = {uint8_t(reading >> 8), uint8_t(reading)};
    return sendBytes(encodeFrame(kProximity, payload, sizeof payload));
}

void SimulatedSensor::unplug() {
    std::lock_guard<std::mutex> l(mutex_);
    closeLine();
    if (!link_.empty()) ::unlink(link_.c_str());
}

bool SimulatedSensor::plugIn() {
    std::lock_guard<std::mutex> l(mutex_);
    // If the sensor is already plugged in, no new line is made and the old path stays.
    if (master_ >= 0) return true;
    return openLine();
}

void SimulatedSensor::serve() {
    // One decoder serves the thread's whole life, so a frame split over two reads is joined.
    FrameDecoder decoder;
    while (!stop_) {
        uint8_t buf[256];
        ssize_t n = 0;
        {
            // Looked at under the lock, without waiting: unplugging closes
            // the line under it.
            std::lock_guard<std::mutex> l(mutex_);
            pollfd pf{master_, POLLIN, 0};
            if (master_ >= 0 && ::poll(&pf, 1, 0) > 0 && (pf.revents & POLLIN)) n = ::read(master_, buf, sizeof buf);
        }
        // When nothing was read, the 5 ms sleep happens outside the lock, so unplug and the
        // senders can take it meanwhile.
        if (n <= 0) {
            ::usleep(5000);
            continue;
        }
        std::vector<Frame> frames;
        decoder.feed(buf, size_t(n), &frames);
        for (const Frame& f : frames) {
            if (f.type != kIdentify) continue;
            // Counted even while not answering, so identifyRequests also reports the asks the
            // sensor kept quiet about.
            ++identifies_;
            if (!answering_) continue;
            const uint8_t version[2] = {major_, minor_};
            sendBytes(encodeFrame(kIdentity, version, sizeof version));
        }
    }
}

} // namespace handsense
