// Loop-back on a serial line: one thread sends 0xAA bytes, the other
// counts what comes back and every byte that is not 0xAA.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bench_output.h"
#include "bench_tests.h"
#include "kt/tSerial.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

namespace {

constexpr int kBlock = 32;
constexpr uint8_t kPattern = 0xAA;
// The line has drained when nothing came for kDrainQuietMs.
constexpr int kDrainQuietMs = 200;
constexpr int kDrainMaxMs = 3000;

class tSendThread : public tThread {
public:
    // port: the test's, outlives the thread (stopped before the port closes).
    explicit tSendThread(tSerial& port) : tThread(false, "thr_send"), port_(port) {
        memset(buffer_, kPattern, sizeof buffer_);
    }
    std::atomic<uint64_t> sent{0};

protected:
    int loop() override {
        const int n = port_.send(buffer_, kBlock);
        if (n > 0) sent += static_cast<uint64_t>(n);
        stayIdle(20);
        return 1;
    }

private:
    tSerial& port_;
    uint8_t buffer_[kBlock];
};

class tRecvThread : public tThread {
public:
    // port: as for tSendThread.
    explicit tRecvThread(tSerial& port) : tThread(false, "thr_recv"), port_(port) {}
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> errors{0};

protected:
    int loop() override {
        uint8_t buffer[kBlock];
        const int n = port_.recv(buffer, kBlock, 0);
        if (n > 0) {
            uint64_t bad = 0;
            for (int i = 0; i < n; ++i) bad += buffer[i] != kPattern;
            received += static_cast<uint64_t>(n);
            errors += bad;
        }
        stayIdle(10);
        return 1;
    }

private:
    tSerial& port_;
};

} // namespace

int testUart(int argc, char** argv) {
    puts("benchtool: uart\r");
    const tString device = optionValue(argc, argv, "-dev=", "");
    const int setting = hasOption(argc, argv, "-br=3M") ? 13 : 5;
    uint64_t seconds = 0;
    if (!numberOption(argc, argv, "-time=", 60, seconds)) return 1;

    tSerial port(device.c_str(), setting, true, true, 0);
    if (!port.isOpen()) {
        printf("benchtool: error: cannot open serial device '%s'\r\n", device.c_str());
        return 1;
    }
    tSendThread sender(port);
    tRecvThread receiver(port);
    if (!sender.start() || !receiver.start()) {
        puts("benchtool: error: cannot start the uart threads\r");
        sender.stopAndWaitForExit(10000);
        receiver.stopAndWaitForExit(10000);
        return 1;
    }
    tTimeout wait(tTimeout::SECONDS);
    wait.setTimeout(static_cast<int64_t>(seconds));
    while (!wait.timeoutOccured()) tTime::sleep(50);

    // What is still on the line when the sender ends is let in, so the
    // counts compare what was sent with what came back.
    sender.stopAndWaitForExit(10000);
    for (int waited = 0; waited < kDrainMaxMs; waited += kDrainQuietMs) {
        const uint64_t before = receiver.received;
        tTime::sleep(kDrainQuietMs);
        if (receiver.received == before) break;
    }
    receiver.stopAndWaitForExit(10000);
    port.exit();
    const uint64_t sent = sender.sent, received = receiver.received, errors = receiver.errors;
    printf("send %" PRIu64 " bytes\r\n", sent);
    printf("recv %" PRIu64 " bytes\r\n", received);
    printf("err  %" PRIu64 " bytes\r\n", errors);
    // A line that sent nothing, heard nothing or garbled a byte failed.
    return sent > 0 && received > 0 && errors == 0 ? 0 : 1;
}
