/*
 * Emulates the radio module behind a pseudo-terminal, so the library can be tested without
 * hardware. The constructor opens the terminal pair and starts serve() on its own thread. serve
 * decodes request frames from the master side and hands each to handle(), which updates the
 * simulated state and usually writes one answer frame through answer(). The test-facing setters
 * and getters share that state with handle under mutex_. Failures queued by failNext are consumed
 * per request by takeFailure, and protocol breaches are collected in violations_.
 */
#include "auxradio/simulated_module.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace auxradio {

namespace {

// Returned by takeFailure when nothing matching is queued; handle then answers normally.
constexpr int kNoFailure = 0x7fff;
// Marks any id: used for commands other than SetParam and GetParam, and in failNext and requests
// to match every id.
constexpr int kIdAny = -1;

// Payload sizes of the writes the module takes, by id.
const std::map<int, size_t>& writeSizes() {
    // Ids missing here, such as 8 or 22, are rejected as writes.
    static const std::map<int, size_t> sizes = {
        {0, 1},  {1, 2},  {2, 2},   {3, 1},  {4, 2},  {5, 2},  {6, 4},  {7, 32}, {9, 4},
        {10, 1}, {11, 2}, {12, 7},  {13, 4}, {14, 2}, {15, 10}, {16, 1}, {17, 4}, {18, 3},
        {19, 1}, {20, 2}, {21, 12}, {23, 8}, {24, 8}, {25, 2}, {26, 4},
    };
    return sizes;
}

// Reads up to n bytes from at, least significant first. Bytes past the end count as zero, so a
// three-byte argument yields a value built from those three only.
uint64_t getLe(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n && at + size_t(i) < b.size(); ++i) v |= uint64_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

} // namespace

SimulatedModule::SimulatedModule() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // Any failing step closes the master and throws.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal for the simulated radio module");
    }
    // Holding the other end open keeps the line up between the library's opens.
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper_ >= 0) {
        // Raw mode, so the line neither echoes nor translates frame bytes.
        termios tio{};
        if (::tcgetattr(keeper_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(keeper_, TCSANOW, &tio);
        }
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The slave's path, which the library opens as its serial device.
    line_ = name;
    store_ = {
        {12, {0x16, 0x00, 0, 0}},            // 22 °C
        {13, {45}},                          // percent
        {15, {0xF4, 0x01, 0xE4, 0x2E, 0, 0, 0, 0}},  // 500 mA, 12004 mV
        {17, {0, 0}},
        {18, {1}},
        {19, {0xFF, 0xD9, 0xFF, 0xFF}},
        {20, Bytes(16, 0)},
        {21, Bytes(17, 0)},
        {22, {0x64, 0x00, 0x10, 0x27, 0, 0, 0, 0}},  // 100 mA, 10000 mV
        {23, {0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}},
        {24, Bytes(24, 0)},
        {25, Bytes(32, 0)},
    };
    // Started last, after the store is filled, because serve may handle a request at once.
    thread_ = std::thread(&SimulatedModule::serve, this);
}

SimulatedModule::~SimulatedModule() {
    // serve checks stop_ whenever its 20 ms poll returns, so the join returns shortly.
    stop_ = true;
    thread_.join();
    // Removes only the link made by linkAt.
    if (!link_.empty()) ::unlink(link_.c_str());
    if (keeper_ >= 0) ::close(keeper_);
    ::close(master_);
}

bool SimulatedModule::linkAt(const std::string& path) {
    std::lock_guard<std::mutex> l(mutex_);
    ::unlink(path.c_str());
    // Whatever sat at path was removed first, so an old entry does not make symlink fail.
    if (::symlink(line_.c_str(), path.c_str()) != 0) return false;
    link_ = path;
    return true;
}

void SimulatedModule::setApplication(bool running, const std::string& appVersion, const std::string& btlVersion) {
    std::lock_guard<std::mutex> l(mutex_);
    appRunning_ = running;
    appVersion_ = appVersion;
    btlVersion_ = btlVersion;
}

void SimulatedModule::setFlashedVersion(const std::string& version) {
    std::lock_guard<std::mutex> l(mutex_);
    flashedVersion_ = version;
}

void SimulatedModule::setStartResult(int result) {
    std::lock_guard<std::mutex> l(mutex_);
    startResult_ = result;
}

bool SimulatedModule::applicationRunning() const {
    std::lock_guard<std::mutex> l(mutex_);
    return appRunning_;
}

unsigned SimulatedModule::flashCount() const {
    std::lock_guard<std::mutex> l(mutex_);
    return flashCount_;
}

std::vector<uint8_t> SimulatedModule::flashedImage() const {
    std::lock_guard<std::mutex> l(mutex_);
    return flashed_;
}

void SimulatedModule::setReadable(int id, const Bytes& payload) {
    std::lock_guard<std::mutex> l(mutex_);
    store_[id] = payload;
}

std::vector<std::pair<int, Bytes>> SimulatedModule::writes() const {
    std::lock_guard<std::mutex> l(mutex_);
    return writes_;
}

void SimulatedModule::clearWrites() {
    std::lock_guard<std::mutex> l(mutex_);
    writes_.clear();
}

void SimulatedModule::setClock(int64_t gmtSeconds) {
    std::lock_guard<std::mutex> l(mutex_);
    clock_ = gmtSeconds;
}

int64_t SimulatedModule::clock() const {
    std::lock_guard<std::mutex> l(mutex_);
    return clock_;
}

void SimulatedModule::setRadio(uint64_t own, const std::vector<uint64_t>& peers) {
    std::lock_guard<std::mutex> l(mutex_);
    own_ = own;
    peers_ = peers;
    // emplace keeps a state already set; new peers start at 5.
    for (uint64_t p : peers) ifStates_.emplace(p, 5);
}

int SimulatedModule::interfaceState(uint64_t peer) const {
    std::lock_guard<std::mutex> l(mutex_);
    auto it = ifStates_.find(peer);
    // Unknown peers read as 5, the same answer IfState gives.
    return it == ifStates_.end() ? 5 : it->second;
}

void SimulatedModule::setInterfaceState(uint64_t peer, int state) {
    std::lock_guard<std::mutex> l(mutex_);
    ifStates_[peer] = state;
}

void SimulatedModule::setI2cDevices(const std::set<uint8_t>& addresses) {
    std::lock_guard<std::mutex> l(mutex_);
    i2c_ = addresses;
}

void SimulatedModule::failNext(Command cmd, int code, int times, int id) {
    std::lock_guard<std::mutex> l(mutex_);
    // One entry per call; with times above one, it serves that many matching requests.
    failures_.push_back({cmd, id, code, times});
}

unsigned SimulatedModule::requests(Command cmd, int id) const {
    std::lock_guard<std::mutex> l(mutex_);
    // With a specific id, only that (command, id) count is returned; with kIdAny, the counts of
    // all ids of the command are summed.
    if (id != kIdAny) {
        auto it = requests_.find({int(cmd), id});
        return it == requests_.end() ? 0 : it->second;
    }
    unsigned n = 0;
    for (const auto& r : requests_)
        if (r.first.first == int(cmd)) n += r.second;
    return n;
}

std::vector<std::string> SimulatedModule::violations() const {
    std::lock_guard<std::mutex> l(mutex_);
    return violations_;
}

void SimulatedModule::sendNoise() {
    const uint8_t noise[] = {0x7E, 0x01, 0x02, 0x03, 0x04, 0x7E};
    (void)!::write(master_, noise, sizeof noise);
}

void SimulatedModule::serve() {
    uint8_t buffer[512];
    while (!stop_) {
        pollfd pf{master_, POLLIN, 0};
        if (::poll(&pf, 1, 20) <= 0) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        for (const Bytes& request : decoder_.feed(buffer, size_t(n))) {
            // Each request is handled under the lock, so a test reading state sees it either
            // before or after a request, not midway.
            std::lock_guard<std::mutex> l(mutex_);
            handle(request);
        }
    }
}

int SimulatedModule::takeFailure(Command cmd, int id) {
    // The oldest matching entry wins; an entry holding kIdAny matches any id.
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->cmd != cmd || (it->id != kIdAny && it->id != id)) continue;
        const int code = it->code;
        // Erased when its count runs out; returning at once leaves the erased iterator unused.
        if (--it->times <= 0) failures_.erase(it);
        return code;
    }
    return kNoFailure;
}

Bytes SimulatedModule::readParam(int id) {
    // The own address followed by each peer, 8 little-endian bytes each, so one peer gives 16
    // bytes. Without an own address the answer is empty, which GetParam answers with 0.
    if (id == 9) {
        if (own_ == 0) return {};
        Bytes out;
        for (int i = 0; i < 8; ++i) out.push_back(uint8_t(own_ >> (8 * i)));
        for (uint64_t p : peers_)
            for (int i = 0; i < 8; ++i) out.push_back(uint8_t(p >> (8 * i)));
        return out;
    }
    // The clock as day, month, years since 2000, hour, minute, second and a zero byte, the same
    // layout a write of id 12 takes.
    if (id == 16) {
        const time_t t = time_t(clock_);
        tm g{};
        gmtime_r(&t, &g);
        return {uint8_t(g.tm_mday), uint8_t(g.tm_mon + 1), uint8_t(g.tm_year - 100), uint8_t(g.tm_hour),
                uint8_t(g.tm_min), uint8_t(g.tm_sec), 0};
    }
    auto it = store_.find(id);
    // Unknown ids give an empty payload, which GetParam answers with 0.
    return it == store_.end() ? Bytes() : it->second;
}

void SimulatedModule::handle(const Bytes& request) {
    if (request.size() < 2) {
        violations_.push_back("request shorter than its header");
        return;
    }
    const uint8_t seq = request[0];
    const Command cmd = Command(request[1]);
    const Bytes args(request.begin() + 2, request.end());
    const bool param = cmd == Command::SetParam || cmd == Command::GetParam;
    // Only parameter commands carry an id; it selects both the queued failure and the request
    // counter.
    const int id = param && !args.empty() ? args[0] : kIdAny;
    // Counted before any failure applies, so silenced requests count too.
    ++requests_[{int(cmd), id}];
    const int failure = takeFailure(cmd, id);
    // No answer at all, so the library times out with -3.
    if (failure == kSilent) return;
    // Any other queued code is sent back as the result. kWrongSize is the exception: it goes on to
    // a normal answer one byte short.
    if (failure != kNoFailure && failure != kWrongSize) {
        answer(seq, failure);
        return;
    }
    switch (cmd) {
    case Command::AppRunning: answer(seq, appRunning_ ? 1 : 0); return;
    case Command::StartApp:
        // If the application is already running, the answer is 2 and nothing changes. Otherwise it
        // starts only when startResult_ is 1.
        if (appRunning_) {
            answer(seq, 2);
        } else {
            if (startResult_ == 1) appRunning_ = true;
            answer(seq, startResult_);
        }
        return;
    case Command::AppVersion:
        // There is no application version while only the bootloader runs.
        if (!appRunning_) return answer(seq, 0);
        return answer(seq, 1, Bytes(appVersion_.begin(), appVersion_.end()));
    case Command::BtlVersion: return answer(seq, 1, Bytes(btlVersion_.begin(), btlVersion_.end()));
    case Command::Restart: return answer(seq, 1);
    case Command::SetParam: {
        // The payload's size must match writeSizes exactly. A mismatch is recorded as a violation,
        // answered -2 and not stored as a write.
        const Bytes payload(args.begin() + (args.empty() ? 0 : 1), args.end());
        auto size = writeSizes().find(id);
        if (size == writeSizes().end() || size->second != payload.size()) {
            violations_.push_back("write " + std::to_string(id) + " with " + std::to_string(payload.size()) +
                                  " bytes");
            return answer(seq, -2);
        }
        writes_.emplace_back(id, payload);
        // A write of id 12 sets the clock from day, month, years since 2000, hour, minute and
        // second, which timegm reads as UTC.
        if (id == 12) {
            tm g{};
            g.tm_mday = payload[0];
            g.tm_mon = payload[1] - 1;
            g.tm_year = payload[2] + 100;
            g.tm_hour = payload[3];
            g.tm_min = payload[4];
            g.tm_sec = payload[5];
            clock_ = int64_t(timegm(&g));
        }
        return answer(seq, 1);
    }
    case Command::GetParam: {
        Bytes payload = readParam(id);
        if (payload.empty()) return answer(seq, 0);
        // The wanted size in args is not looked at; the stored payload goes out in full.
        if (failure == kWrongSize) payload.pop_back();
        return answer(seq, 1, payload);
    }
    case Command::IfState: {
        auto it = ifStates_.find(getLe(args, 0, 8));
        return answer(seq, it == ifStates_.end() ? 5 : it->second);
    }
    case Command::NewIf: ifStates_[getLe(args, 0, 8)] = 4; return answer(seq, 1);
    case Command::DeleteIf: ifStates_[getLe(args, 0, 8)] = 5; return answer(seq, 1);
    // Starting an image drops any partial one and stops the application, which stays stopped after
    // the flash.
    case Command::FirmwareBegin:
        flashing_.clear();
        flashTotal_ = uint32_t(getLe(args, 0, 4));
        appRunning_ = false;
        return answer(seq, 1);
    case Command::FirmwareData:
        flashing_.insert(flashing_.end(), args.begin(), args.end());
        // Data is kept even past the announced total, but every chunk from the overshoot on
        // answers -2.
        return answer(seq, flashing_.size() <= flashTotal_ ? 1 : -2);
    case Command::FirmwareEnd:
        // Only an image of exactly the announced size becomes flashed_, raises the count and takes
        // flashedVersion_ as the application version; otherwise the answer is 0.
        if (flashing_.size() != flashTotal_) return answer(seq, 0);
        flashed_ = flashing_;
        ++flashCount_;
        appVersion_ = flashedVersion_;
        return answer(seq, 1);
    case Command::SetAppValid: return answer(seq, 1);
    case Command::CheckI2c: return answer(seq, !args.empty() && i2c_.count(args[0]) ? 1 : 0);
    }
    // Reached only for a command byte outside the enum. No answer is sent, so the library times
    // out.
    violations_.push_back("unknown command " + std::to_string(int(cmd)));
}

void SimulatedModule::answer(uint8_t seq, int result, const Bytes& data) {
    // Sized once and then filled: appending to a two-byte list made GCC's
    // optimiser see a copy past its end.
    Bytes body(2 + data.size());
    body[0] = seq;
    // Negative results go out as their two's-complement byte, for example -2 as 0xFE.
    body[1] = uint8_t(int8_t(result));
    std::copy(data.begin(), data.end(), body.begin() + 2);
    const Bytes frame = encodeFrame(body);
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(master_, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pf{master_, POLLOUT, 0};
            if (::poll(&pf, 1, 1000) <= 0) return;
        } else {
            return;
        }
    }
}

} // namespace auxradio
