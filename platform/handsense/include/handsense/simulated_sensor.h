#pragma once
// A simulated gesture sensor behind a pseudo-terminal: the program opens
// devicePath() (or the link made with linkAt, such as the device path it
// expects) as the sensor's serial line and the real library talks to it.
// The sensor answers identify requests on its own thread; the test or the
// demo makes it report gestures and proximity readings.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace handsense {

class SimulatedSensor {
public:
    // Throws std::runtime_error when the system has no pseudo-terminals.
    explicit SimulatedSensor(uint8_t firmwareMajor = 1, uint8_t firmwareMinor = 0);
    ~SimulatedSensor();
    SimulatedSensor(const SimulatedSensor&) = delete;
    SimulatedSensor& operator=(const SimulatedSensor&) = delete;

    // The line's device node while plugged in.
    std::string devicePath() const;
    // Makes path a symbolic link to the line (replacing a link there);
    // plugging in again points it at the new line.  The link is removed
    // with the sensor.  False when it cannot be made.
    bool linkAt(const std::string& path);

    // While false the sensor keeps quiet when asked who it is.
    void setAnswering(bool answering);
    unsigned identifyRequests() const;

    // Reports, as the sensor sends them.  False when unplugged.
    bool sendGesture(uint8_t code);
    bool sendProximity(uint16_t reading);
    // Raw bytes on the line (noise, broken frames).
    bool sendBytes(const std::vector<uint8_t>& bytes);

    // Unplugging takes the line away (the program's reads fail); plugging in
    // gives a new line, behind the same link.
    void unplug();
    bool plugIn();

private:
    bool openLine();  // with mutex_ held
    void closeLine(); // with mutex_ held
    void serve();

    const uint8_t major_, minor_;
    mutable std::mutex mutex_;
    int master_ = -1;
    int keeper_ = -1;  // holds the line open so the sensor's end never sees a hang-up
    std::string path_;
    std::string link_;
    std::atomic<bool> answering_{true};
    std::atomic<unsigned> identifies_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace handsense
