#pragma once
// The auxiliary radio module on the simulated board: a microcontroller
// behind a serial line (a pseudo-terminal the library opens like the
// module's USB-serial node).  It keeps a parameter store keyed by id, an
// application and a bootloader with version texts, a firmware flash, a
// clock, fuses and radio interfaces per peer address, and answers the
// library's framed requests.  Tests script it: values to read, failures to
// answer with, and what it was sent.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auxradio/hdlc.h"
#include "auxradio/wire.h"

namespace auxradio {

class SimulatedModule {
public:
    // Answer with one byte fewer than the store holds (a failure to inject).
    static constexpr int kWrongSize = 100;
    // What the module stays silent for: the library times out (-3).
    static constexpr int kSilent = -3;

    // Throws std::runtime_error when the system has no pseudo-terminals.
    SimulatedModule();
    ~SimulatedModule();
    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // The pseudo-terminal node; linkAt puts a symbolic link to it at path.
    std::string line() const { return line_; }
    bool linkAt(const std::string& path);

    // Firmware state.
    void setApplication(bool running, const std::string& appVersion, const std::string& btlVersion);
    // The version the application reports after the next complete flash.
    void setFlashedVersion(const std::string& version);
    void setStartResult(int result);
    bool applicationRunning() const;
    unsigned flashCount() const;
    std::vector<uint8_t> flashedImage() const;

    // Values read by id (the store starts with one of each readable id in
    // its size); writes by id as received, in order.
    void setReadable(int id, const Bytes& payload);
    std::vector<std::pair<int, Bytes>> writes() const;
    void clearWrites();

    // The module's clock, GMT seconds since 1970; writes of "date time" set it.
    void setClock(int64_t gmtSeconds);
    int64_t clock() const;

    // Radio: the own address and the peers it hears; each peer's interface
    // state (5 "no interface" until the library creates one, then 4).
    void setRadio(uint64_t own, const std::vector<uint64_t>& peers);
    int interfaceState(uint64_t peer) const;
    void setInterfaceState(uint64_t peer, int state);

    void setI2cDevices(const std::set<uint8_t>& addresses);

    // The next `times` requests of cmd (for parameters: of that id only,
    // id -1 any) answer code instead (kSilent, kWrongSize or a result).
    void failNext(Command cmd, int code, int times = 1, int id = -1);

    // Requests of cmd received (for parameters: of that id, id -1 all).
    unsigned requests(Command cmd, int id = -1) const;
    // Protocol violations seen (wrong write sizes, unknown commands).
    std::vector<std::string> violations() const;

    // Feeds one answer of garbage to the line (check sum errors).
    void sendNoise();

private:
    struct Failure {
        Command cmd;
        int id;
        int code;
        int times;
    };
    void serve();
    void handle(const Bytes& request);  // with mutex_ held
    void answer(uint8_t seq, int result, const Bytes& data = {});
    int takeFailure(Command cmd, int id);  // with mutex_ held; 0x7fff when none
    Bytes readParam(int id);                // with mutex_ held

    int master_ = -1;
    int keeper_ = -1;
    std::string line_;
    std::string link_;
    FrameDecoder decoder_;
    mutable std::mutex mutex_;
    bool appRunning_ = true;
    std::string appVersion_ = "luRadio v1.26.3";
    std::string btlVersion_ = "btl v1.4.0";
    std::string flashedVersion_ = "luRadio v1.26.3";
    int startResult_ = 1;
    std::map<int, Bytes> store_;
    std::vector<std::pair<int, Bytes>> writes_;
    int64_t clock_ = 1767225600;  // 2026-01-01 00:00:00
    uint64_t own_ = 0;
    std::vector<uint64_t> peers_;
    std::map<uint64_t, int> ifStates_;
    std::set<uint8_t> i2c_;
    std::vector<Failure> failures_;
    std::map<std::pair<int, int>, unsigned> requests_;
    std::vector<std::string> violations_;
    Bytes flashing_;
    uint32_t flashTotal_ = 0;
    Bytes flashed_;
    unsigned flashCount_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace auxradio
