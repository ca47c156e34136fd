/*
 * Reads gesture and proximity frames from a serial line and turns them into notifications. init
 * builds a Reader and runs its identify handshake on the calling thread; only after the sensor
 * answers is the Reader started as a thread, which then owns the line and its decoder and reopens
 * the line after a failure. The handler lives as an atomic in gesture and the Reader reaches it
 * through a pointer, so it can be swapped while the thread runs. Destroying gesture destroys the
 * Reader, which stops and waits for its thread.
 */
#include "gesture.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "handsense/wire.h"
#include "kt/log.h"
#include "kt/tSerial.h"
#include "kt/tThread.h"

namespace {

constexpr long kVersion = 10000;  // 1.0.0
constexpr int kSpeedSetting = 5;  // 115200 baud
constexpr int kIdentifyWaitMs = 1000;
// Also the quiet time after which a half-received frame is given up: a recv that brings nothing
// for this long makes receive call expire.
constexpr int kReadWaitMs = 100;
constexpr int kReopenDelayMs = 2000;
constexpr int kStopWaitMs = 2000;

} // namespace

// Reads the line on its own thread; everything here belongs to that thread
// once it runs (init works on it before the start).
class gesture::Reader : public tThread {
public:
    Reader(const std::string& device, ApproachTriggerValue trigger, std::atomic<NotificationHandler>* handler)
        : tThread(false, "gesture"), device_(device), trigger_(trigger), handler_(handler) {}
    ~Reader() override { stopAndWaitForExit(kStopWaitMs); }

    // Opens the line and waits for the sensor's identity.
    bool identify() {
        if (!line_.init(device_.c_str(), kSpeedSetting)) return false;
        const std::vector<uint8_t> ask = handsense::encodeFrame(handsense::kIdentify);
        if (line_.send(ask.data(), int(ask.size())) != int(ask.size())) {
            kt::logf("gesture: cannot write to the sensor on %s", device_.c_str());
            line_.exit();
            return false;
        }
        // The wait is cut into slices of at most kReadWaitMs, so quiet slices can expire noise.
        // With 250 ms left a slice is 100 ms; with 40 ms left it is 40 ms. Frames other than an
        // identity are dropped here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdentifyWaitMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) break;
            std::vector<handsense::Frame> frames;
            if (!receive(int(std::min<long long>(left, kReadWaitMs)), &frames)) break;
            for (const handsense::Frame& f : frames) {
                uint8_t major = 0, minor = 0;
                if (handsense::readIdentity(f, &major, &minor)) {
                    kt::logf("gesture: sensor on %s, firmware %u.%u", device_.c_str(), major, minor);
                    return true;
                }
            }
        }
        kt::logf("gesture: no sensor answers on %s", device_.c_str());
        // Closing the line on failure lets a later init open it again with a new Reader.
        line_.exit();
        return false;
    }

protected:
    int loop() override {
        if (!line_.isOpen()) {
            // After a lost line, each try to open it again first waits kReopenDelayMs. A failed
            // open returns 1 without a log line, so the next try repeats the wait quietly.
            if (!stayIdle(kReopenDelayMs)) return 0;
            if (!line_.init(device_.c_str(), kSpeedSetting)) return 1;
            kt::logf("gesture: sensor line %s back", device_.c_str());
        }
        std::vector<handsense::Frame> frames;
        // A failed read is logged once and the line is closed, so the next loop goes down the
        // reopen path.
        if (!receive(kReadWaitMs, &frames)) {
            kt::logf("gesture: sensor line %s lost", device_.c_str());
            line_.exit();
            return 1;
        }
        for (const handsense::Frame& f : frames) handle(f);
        return 1;
    }

private:
    // False when the line failed.
    bool receive(int waitMs, std::vector<handsense::Frame>* frames) {
        uint8_t buf[256];
        // A negative count is taken as a failed line; zero means the whole wait passed with
        // nothing received.
        const int n = line_.recv(buf, sizeof buf, waitMs);
        if (n < 0) return false;
        if (n == 0) {
            // Quiet for the whole wait: nothing pending is the start of a frame.
            decoder_.expire(frames);
        } else {
            decoder_.feed(buf, size_t(n), frames);
        }
        return true;
    }

    void handle(const handsense::Frame& f) {
        uint8_t code = 0;
        uint16_t reading = 0;
        if (handsense::readGesture(f, &code)) {
            notify(static_cast<_eGesture>(code));
        } else if (handsense::readProximity(f, &reading)) {
            // The threshold is asked again at every reading. With 800, a reading of 900 approaches
            // and disarms, and 950, 750 and 820 give nothing. Only a reading under 800 - 100 =
            // 700, such as 650, arms again, and 850 then approaches once more.
            const uint16_t trigger = trigger_ ? trigger_() : kDefaultApproachTrigger;
            // Armed again only well below the threshold, so a hand resting
            // near it gives one approach, not a stream.
            if (armed_ && reading >= trigger) {
                armed_ = false;
                notify(eApproach);
            } else if (!armed_ && reading < trigger - trigger / 8) {
                armed_ = true;
            }
        }
    }

    void notify(_eGesture g) {
        // The handler is loaded once per notification; a null handler means nobody is told.
        if (NotificationHandler h = handler_->load()) h(g);
    }

    std::string device_;
    ApproachTriggerValue trigger_;
    std::atomic<NotificationHandler>* handler_;  // the owning gesture's, which outlives this reader
    tSerial line_;
    handsense::FrameDecoder decoder_;
    // Starts armed, so the first reading at the threshold approaches.
    bool armed_ = true;
};

gesture::gesture(const char* device, ApproachTriggerValue approachTriggerValue)
    : device_(device ? device : ""), trigger_(approachTriggerValue) {}

gesture::~gesture() = default;

long gesture::version() { return kVersion; }

bool gesture::init() {
    if (reader_) return true;
    std::unique_ptr<Reader> reader(new Reader(device_, trigger_, &handler_));
    if (!reader->identify()) return false;
    if (!reader->start()) {
        kt::logf("gesture: reader thread does not start");
        return false;
    }
    // The reader is kept only after it has identified the sensor and started. A failed init leaves
    // reader_ null, so init can be called again.
    reader_ = std::move(reader);
    return true;
}

void gesture::setNotificationHandler(NotificationHandler handler) { handler_ = handler; }
