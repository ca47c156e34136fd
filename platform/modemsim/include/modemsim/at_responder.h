#pragma once
// The command side of a simulated mobile modem: one AT command line in,
// the modem's answer out.  Holds what a test scripts (SIM state, signal,
// model texts, SMS store, operators) and what the commands change (SIM
// unlocked, baud rate, registration).  Not thread-safe: SimulatedModem
// calls it under its own lock.
#include <cstdint>
#include <string>
#include <vector>

namespace modemsim {

// What the SIM answers to "at+cpin?".
enum class SimState { Ready, Pin, Puk, Puk2, Pin2, Failure };

struct Sms {
    unsigned index = 0;
    std::string status = "REC UNREAD";
    std::string sender;
    std::string text;
};

struct Operator {
    int state = 1;           // 0 unknown, 1 available, 2 current, 3 forbidden
    std::string longName;
    std::string shortName;
    std::string numeric;
    int act = 7;
};

struct ModemScript {
    std::string manufacturer = "Huawei Technologies Co., Ltd.";
    std::string model = "ME909s-120";
    std::string imei = "867223020123456";
    std::string imsi = "262011234567890";
    std::string ccid = "89490200001234567890";
    std::string ownNumber = "+491701234567";
    SimState sim = SimState::Pin;
    std::string pin = "1234";
    std::string puk = "12345678";
    int wrongPinError = 16;      // "+CME ERROR: n" for a wrong PIN or PUK
    int simFailureCode = 10;     // "+CME ERROR: n" while the SIM fails
    unsigned simFailures = 0;    // failing "at+cpin?" answers before the SIM answers (SimState::Failure: always)
    int rssi = 23;
    int ber = 0;
    unsigned csqBeforeRegistered = 2;  // "+CSQ: 99,99" answers after unlocking
    int regState = 1;
    unsigned lac = 0x1A2B;
    unsigned cid = 0x01C3D4E5;
    int act = 7;
    std::string plmn = "26201";
    unsigned baud = 115200;      // rate the UART answers at (USB control ports answer at any)
    std::string creditAnswer = "Ihr Guthaben betraegt 5,00 EUR";
    std::vector<Sms> sms;
    std::vector<Operator> operators = {{2, "Telekom.de", "TDG", "26201", 7}, {1, "Vodafone.de", "Vodafone", "26202", 2}};
};

class AtResponder {
public:
    explicit AtResponder(ModemScript script = {});

    // The answer to one command line (without its line end), echo included.
    std::string answer(const std::string& line);
    // An answer the modem sends later on its own (the USSD result), taken once.
    std::string takeUnsolicited();

    ModemScript& script() { return s_; }
    const ModemScript& script() const { return s_; }
    bool hasUnsolicited() const { return !unsolicited_.empty(); }
    // Power lost: the SIM locks again and the UART falls back to its rate.
    void reset(unsigned defaultBaud);
    std::vector<std::string> commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }
    bool unlocked() const { return unlocked_; }
    // Rate after the pending "at+ipr" answer went out; 0 when none pending.
    unsigned takeRateSwitch();

private:
    std::string handle(const std::string& lower, const std::string& line);
    std::string cpin(const std::string& args);
    std::string error(int code) const;
    std::string cmgl() const;

    ModemScript s_;
    std::vector<std::string> commands_;
    bool unlocked_ = false;
    bool numericErrors_ = true;
    bool cregLocation_ = false;
    unsigned csqAnswers_ = 0;
    unsigned rateSwitch_ = 0;
    std::string unsolicited_;
};

} // namespace modemsim
