// The loop-back test over a pseudo-terminal, with a peer that echoes what
// it hears and one that garbles it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "run_benchtool.h"
#include "testsupport/pty_pair.h"

namespace {

// Answers every byte heard on the line, changed by answer().
class Peer {
public:
    // Runs a loop that reads from the line, maps each byte through answer and writes the result
    // back, until the destructor sets stop_.
    Peer(testsupport::PtyPair& pty, char (*answer)(char)) : thread_([this, &pty, answer] {
        while (!stop_) {
            std::string heard = pty.read(20);
            for (char& c : heard) c = answer(c);
            if (!heard.empty()) pty.write(heard);
        }
    }) {}
    // Setting stop_ ends the loop after its current read, and the join keeps the pty, a reference
    // the thread uses, alive until the thread has ended.
    ~Peer() {
        stop_ = true;
        thread_.join();
    }

private:
    // Declared before thread_, so it is built before the thread starts reading it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Parses the number after the first match of label; a missing label gives UINT64_MAX, so a check
// for 0 or a positive count then fails. For "send 64 bytes" with "send " this gives 64.
uint64_t counter(const std::string& output, const std::string& label) {
    const size_t at = output.find(label);
    if (at == std::string::npos) return UINT64_MAX;
    return std::stoull(output.substr(at + label.size()));
}

TEST(BenchtoolUart, EchoedLineCountsNoErrors) {
    testsupport::PtyPair pty;
    Peer peer(pty, [](char c) { return c; });
    const auto r = runBenchtool({"-uart", "-dev=" + pty.devicePath(), "-time=2"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("benchtool 1.3\r\nbenchtool: uart\r\n", 0), 0u) << r.output;
    const uint64_t sent = counter(r.output, "send "), received = counter(r.output, "recv ");
    EXPECT_GT(sent, 0u);
    EXPECT_GT(received, 0u);
    EXPECT_LE(received, sent);
    // Every byte sent came back before the counts were taken.
    EXPECT_EQ(received, sent);
    EXPECT_EQ(counter(r.output, "err  "), 0u);
}

TEST(BenchtoolUart, GarbledLineCountsErrorsAndFails) {
    testsupport::PtyPair pty;
    // XOR with 0xFF turns each 0xAA sent into 0x55, so every byte received counts as an error.
    Peer peer(pty, [](char c) { return static_cast<char>(c ^ 0xFF); });
    const auto r = runBenchtool({"-uart", "-dev=" + pty.devicePath(), "-time=1", "-br=3M"});
    EXPECT_EQ(r.status, 1) << r.output;
    const uint64_t received = counter(r.output, "recv ");
    EXPECT_GT(received, 0u);
    // Every garbled byte is counted, so errors equal bytes received.
    EXPECT_EQ(counter(r.output, "err  "), received);
}

TEST(BenchtoolUart, SilentLineFails) {
    testsupport::PtyPair pty;
    // With no peer nothing comes back: zero received fails the run even though bytes were sent.
    const auto r = runBenchtool({"-uart", "-dev=" + pty.devicePath(), "-time=1"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(counter(r.output, "recv "), 0u);
}

TEST(BenchtoolUart, MissingDeviceFails) {
    const auto r = runBenchtool({"-uart", "-dev=/dev/no-such-line", "-time=1"});
    EXPECT_EQ(r.status, 1);
    // A device that cannot be opened is named in the error and exits with 1.
    EXPECT_NE(r.output.find("cannot open serial device '/dev/no-such-line'"), std::string::npos) << r.output;
}

} // namespace
