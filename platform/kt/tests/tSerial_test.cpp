/*
 * Checks tSerial on a pseudo-terminal pair standing in for a serial device. Setting numbers map to
 * baud rates, the line opens raw at that speed and bytes pass unchanged both ways. recvExpect
 * waits for a text across pieces, an exclusive opening refuses a second one, bad input fails, a
 * hang-up ends a wait, and two threads can send and receive at once.
 */
#include "kt/tSerial.h"

#include "testsupport/pty_pair.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using testsupport::PtyPair;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(tSerial, SettingNumbersNameTheirBaudRates) {
    struct Case {
        int setting;
        unsigned baud;
    };
    for (const Case& c : {Case{0, 38400}, Case{1, 9600}, Case{5, 115200}, Case{9, 1000000}, Case{13, 3000000},
                          Case{14, 0}, Case{-1, 0}}) {
        // Settings outside the table, 14 and -1 here, map to 0.
        EXPECT_EQ(tSerial::baudOfSetting(c.setting), c.baud) << c.setting;
    }
}

TEST(tSerial, OpensTheLineRawAtTheSettingsSpeed) {
    struct Case {
        int setting;
        speed_t speed;
    };
    for (const Case& c : {Case{5, B115200}, Case{13, B3000000}, Case{1, B9600}}) {
        PtyPair pty;
        tSerial port;
        ASSERT_TRUE(port.init(pty.devicePath().c_str(), c.setting, true, false, 0)) << c.setting;
        int fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::close(fd);
        // qemu-user translates no termios speed above 460800 baud: under the
        // armhf test run the line reads back as 0 there.
        if (!(c.speed == B3000000 && std::getenv("OVRA_QEMU_USER"))) {
            EXPECT_EQ(::cfgetospeed(&tio), c.speed) << c.setting;
        }
        // Raw means eight data bits, no parity, one stop bit, no hardware flow control, and no
        // line editing, echo or signal characters.
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
}

TEST(tSerial, BytesPassUnchangedBothWays) {
    PtyPair pty;
    tSerial port(pty.devicePath().c_str(), 5);
    ASSERT_TRUE(port.isOpen());
    // Bytes a cooked line would turn into signals, line ends or flow control.
    const std::string bytes("\x00\x03\x0d\x0a\x11\x13\x7f\xff\xaa", 9);
    // send returns the number of bytes written, here all nine.
    EXPECT_EQ(port.send(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.read(1000), bytes);

    ASSERT_TRUE(pty.write(bytes));
    std::string got;
    char buf[64];
    for (int i = 0; i < 100 && got.size() < bytes.size(); ++i) {
        int n = port.recv(buf, sizeof buf, 50);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, bytes);
    // Without a timeout, recv returns at once, with 0 when nothing is waiting.
    EXPECT_EQ(port.recv(buf, sizeof buf), 0);  // nothing waiting
}

TEST(tSerial, RecvExpectWaitsForTheTextAcrossPiecesAndTimesOut) {
    PtyPair pty;
    tSerial port(pty.devicePath().c_str(), 13);
    ASSERT_TRUE(port.isOpen());
    std::thread peer([&] {
        pty.write("at\r\r\nO");
        std::this_thread::sleep_for(50ms);
        pty.write("K\r\n");
    });
    // The match spans two writes made 50 ms apart. received() holds everything read during the
    // wait, including the echoed command and line ends.
    EXPECT_TRUE(port.recvExpect("OK\r\n", 2000));
    peer.join();
    EXPECT_EQ(port.received(), "at\r\r\nOK\r\n");

    pty.write("+CSQ: 20,99\r\nok\r\n");
    // With the third argument true, the lowercase "ok" matches "OK".
    EXPECT_TRUE(port.recvExpect("OK", 1000, true));

    pty.write("ERROR\r\n");
    const auto start = Clock::now();
    EXPECT_FALSE(port.recvExpect("OK", 200));
    const auto took = Clock::now() - start;
    // A failed wait lasts about its full 200 ms timeout and not far longer.
    EXPECT_GE(took, 190ms);
    EXPECT_LT(took, 1500ms);
    // received() holds only the text read during this last wait, not earlier ones.
    EXPECT_EQ(port.received(), "ERROR\r\n");
}

TEST(tSerial, ExclusiveLineRefusesASecondOpenUntilExit) {
    PtyPair pty;
    tSerial first(pty.devicePath().c_str(), 5, true, true, 0);
    ASSERT_TRUE(first.isOpen());
    tSerial second;
    EXPECT_FALSE(second.init(pty.devicePath().c_str(), 5));
    first.exit();
    EXPECT_FALSE(first.isOpen());
    // Once exit() closes the first port, the device can be opened again.
    EXPECT_TRUE(second.init(pty.devicePath().c_str(), 5));
}

TEST(tSerial, BadDeviceOrSettingOrClosedPortFailsCleanly) {
    PtyPair pty;
    tSerial port;
    EXPECT_FALSE(port.init("/nonexistent/tty", 5));
    EXPECT_FALSE(port.init("/dev/null", 5));  // not a serial line
    // Setting 14 has no baud rate and is refused.
    EXPECT_FALSE(port.init(pty.devicePath().c_str(), 14));
    EXPECT_FALSE(port.init(nullptr, 5));
    char buf[4];
    // On a port that never opened, send and recv return -1 and recvExpect fails.
    EXPECT_EQ(port.send("x"), -1);
    EXPECT_EQ(port.recv(buf, sizeof buf, 10), -1);
    EXPECT_FALSE(port.recvExpect("x", 10));
}

TEST(tSerial, HangUpEndsAWaitEarly) {
    PtyPair pty;
    tSerial port(pty.devicePath().c_str(), 5);
    ASSERT_TRUE(port.isOpen());
    pty.closePeer();
    const auto start = Clock::now();
    EXPECT_FALSE(port.recvExpect("OK", 3000));
    // The hang-up ends the wait in under a second instead of the full three.
    EXPECT_LT(Clock::now() - start, 1000ms);
}

TEST(tSerial, OneThreadSendsWhileAnotherReceives) {
    PtyPair pty;
    tSerial port(pty.devicePath().c_str(), 13);
    ASSERT_TRUE(port.isOpen());
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0}, received{0}, wrong{0};
    // The far end loops every byte back, as the bench's loop-back plug does.
    std::thread loop([&] {
        while (!stop) pty.write(pty.read(10));
    });
    // 200 blocks of 32 bytes give 6400 bytes. The receiver counts bytes until all have arrived or
    // five seconds pass.
    std::thread sender([&] {
        const std::string block(32, '\xaa');
        for (int i = 0; i < 200; ++i) {
            int n = port.send(block.data(), static_cast<int>(block.size()));
            if (n > 0) sent += n;
        }
    });
    std::thread receiver([&] {
        char buf[32];
        const auto end = Clock::now() + 5s;
        while (Clock::now() < end && received < 6400) {
            int n = port.recv(buf, sizeof buf, 20);
            // Any byte other than 0xaa counts as corrupted by the concurrent sending.
            for (int i = 0; i < n; ++i) wrong += buf[i] != '\xaa';
            if (n > 0) received += n;
        }
    });
    sender.join();
    receiver.join();
    stop = true;
    loop.join();
    EXPECT_EQ(sent.load(), 6400);
    EXPECT_EQ(received.load(), 6400);
    EXPECT_EQ(wrong.load(), 0);
}
