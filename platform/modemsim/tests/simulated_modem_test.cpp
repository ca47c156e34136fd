/*
 * Drives the simulated modem through its serial control line and checks the answers it gives.
 * exchange opens the line with the given setting and sends one AT command behind a few line
 * breaks. It then gathers the reply until "OK\r\n" or "ERROR" shows up or 30 reads have returned.
 * Each test powers the modem before it expects answers. Scripts passed at construction set the
 * line rate and the stored messages.
 */
#include "modemsim/simulated_modem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "kt/tSerial.h"
#include "testsupport/emulator.h"
#include "testsupport/temp_dir.h"

namespace {

std::string exchange(const std::string& device, int setting, const std::string& command) {
    tSerial port(device.c_str(), setting);
    // The sentinel holds none of the strings the tests look for, so a port that fails to open
    // fails every EXPECT_NE check.
    if (!port.isOpen()) return "not open";
    const std::string line = "\r\r\r\r\n" + command + "\r\n";
    port.send(line.data(), int(line.size()));
    std::string got;
    char buf[256];
    // The loop stops at the first full OK line or at any ERROR, including "+CME ERROR". A final
    // answer therefore ends the wait before all 30 reads are spent.
    for (int i = 0; i < 30 && got.find("OK\r\n") == std::string::npos && got.find("ERROR") == std::string::npos; ++i) {
        const int n = port.recv(buf, sizeof buf, 50);
        if (n > 0) got.append(buf, size_t(n));
    }
    return got;
}

TEST(SimulatedModem, AnswersOnlyWhilePowered) {
    modemsim::SimulatedModem modem(modemsim::SimulatedModem::Attachment::Usb);
    EXPECT_EQ(exchange(modem.controlLine(), 1, "at+cgmm").find("ME909s-120"), std::string::npos);
    modem.setPowered(true);
    EXPECT_NE(exchange(modem.controlLine(), 1, "at+cgmm").find("ME909s-120\r\n\r\nOK"), std::string::npos);
}

TEST(SimulatedModem, UsbNodesAppearWithPower) {
    testsupport::TempDir dir;
    modemsim::SimulatedModem modem(modemsim::SimulatedModem::Attachment::Usb);
    const std::string data = dir.path() + "/ttyUSB0", control = dir.path() + "/ttyUSB2";
    // placeAt only names the two paths. The nodes exist only while the modem is powered: the
    // control path is absent before setPowered(true), and the data path is gone after
    // setPowered(false).
    modem.placeAt(data, control);
    EXPECT_NE(::access(control.c_str(), F_OK), 0);
    modem.setPowered(true);
    EXPECT_EQ(::access(data.c_str(), F_OK), 0);
    EXPECT_EQ(::access(control.c_str(), F_OK), 0);
    modem.setPowered(false);
    EXPECT_NE(::access(data.c_str(), F_OK), 0);
}

TEST(SimulatedModem, UartAnswersAtItsRateAndSwitches) {
    OVRA_SKIP_UNDER_QEMU_USER("qemu-user carries no serial speed above 460800 baud");
    modemsim::ModemScript script;
    script.baud = 9600;
    modemsim::SimulatedModem modem(modemsim::SimulatedModem::Attachment::Uart, script);
    modem.setPowered(true);
    // Before the rate change, setting 13 draws no OK from the modem's 9600 line. After
    // at+ipr=3000000, the same setting does, and baud() reports the new rate.
    EXPECT_EQ(exchange(modem.controlLine(), 13, "at").find("OK"), std::string::npos);
    EXPECT_NE(exchange(modem.controlLine(), 1, "at+ipr=3000000").find("OK"), std::string::npos);
    EXPECT_EQ(modem.baud(), 3000000u);
    EXPECT_NE(exchange(modem.controlLine(), 13, "at").find("OK"), std::string::npos);
}

TEST(SimulatedModem, SimScriptAndRegistration) {
    modemsim::SimulatedModem modem(modemsim::SimulatedModem::Attachment::Usb);
    modem.setPowered(true);
    const std::string dev = modem.controlLine();
    EXPECT_NE(exchange(dev, 1, "at+cpin?").find("+CPIN: SIM PIN"), std::string::npos);
    EXPECT_NE(exchange(dev, 1, "at+cpin=4321").find("+CME ERROR: 16"), std::string::npos);
    EXPECT_NE(exchange(dev, 1, "at+cpin=1234").find("OK"), std::string::npos);
    // The first two queries get 99,99 and the third gets 23,0. Another at+csq added before these
    // would shift which query sees 23,0.
    EXPECT_NE(exchange(dev, 1, "at+csq").find("+CSQ: 99,99"), std::string::npos);
    EXPECT_NE(exchange(dev, 1, "at+csq").find("+CSQ: 99,99"), std::string::npos);
    EXPECT_NE(exchange(dev, 1, "at+csq").find("+CSQ: 23,0"), std::string::npos);
    // at+creg=2 comes first, and the reply checked below carries the two quoted fields after the
    // status.
    exchange(dev, 1, "at+creg=2");
    EXPECT_NE(exchange(dev, 1, "at+creg?").find("+CREG: 2,1,\"1A2B\",\"1C3D4E5\",7"), std::string::npos);
}

TEST(SimulatedModem, SmsStoreAndLateUssdAnswer) {
    modemsim::ModemScript script;
    script.sms = {{3, "REC UNREAD", "+4917099", "cmd.luvorn.reboot"}};
    modemsim::SimulatedModem modem(modemsim::SimulatedModem::Attachment::Usb, script);
    modem.setPowered(true);
    const std::string dev = modem.controlLine();
    EXPECT_NE(exchange(dev, 1, "at+cmgl=\"ALL\"").find("+CMGL: 3,\"REC UNREAD\",\"+4917099\""), std::string::npos);
    exchange(dev, 1, "at+cmgd=3");
    // The deletion shows up in modem.script(), so at+cmgd changes the modem's own script state.
    EXPECT_TRUE(modem.script().sms.empty());
    // The USSD answer is read on a separate port with recvExpect, because it comes late and
    // exchange may return at an earlier OK.
    tSerial port(dev.c_str(), 1);
    const std::string line = "\r\nat+cusd=1,\"*100#\",15\r\n";
    port.send(line.data(), int(line.size()));
    EXPECT_TRUE(port.recvExpect("+CUSD: 0,\"Ihr Guthaben", 3000));
}

} // namespace
