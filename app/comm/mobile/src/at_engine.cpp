// The AT engine: one exchange on the control port, the model and identity
// queries, the signal reading and the baud rate switch of a UART modem.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "kt/tSerial.h"
#include "mobile/at_parse.h"
#include "mobile/pk_mobileControl.h"

namespace {

// These constants are tSerial setting indices, not baud values; tSerial::baudOfSetting turns an
// index into its rate.
constexpr int kSettingSlow = 1;       // 9600 baud
constexpr int kSettingUart = 13;      // 3,000,000 baud
// Setting used to reopen the port after asking the modem to switch to 115200 baud in setBaudrate.
constexpr int kSettingUart115k = 5;
constexpr int kReadMs = 10;           // the line waits this long for bytes (real time)
// Floor for every atCommand exchange: a request for 100 ms still waits 200 ms, while atInfo's 250
// ms stays as given.
constexpr int kMinExchangeMs = 200;
// Longest command atCmd accepts from the console; anything longer is refused before it reaches the
// port.
constexpr size_t kMaxConsoleLine = 256;

// Reads until "ok" came or ms passed on the program's clock.
bool waitForOk(tSerial& port, int ms) {
    // The deadline runs on the program clock while each recv waits in real time, so with ms 200
    // the loop makes about ten 10 ms read-and-sleep passes.
    tTimeout t(tTimeout::MILLISECONDS);
    t.setTimeout(ms);
    tString got;
    char buf[512];
    while (true) {
        const int n = port.recv(buf, sizeof buf, kReadMs);
        if (n > 0) got.append(buf, size_t(n));
        // The whole accumulated text is lowercased and searched on every pass, so an "OK" split
        // across two reads is still found.
        if (got.toLower().contains("ok")) return true;
        tTime::sleep(kReadMs);
        // The deadline is checked only after a read, so at least one read happens even when ms is
        // 0.
        if (t.timeoutOccured()) return false;
    }
}

// A partial write counts as failure: the send count must equal the full text size.
bool sendText(tSerial& port, const tString& text) { return port.send(text.data(), int(text.size())) == int(text.size()); }

} // namespace

// The length bounds are inclusive; an empty text passes when minLength is 0, since all_of over no
// characters is true.
bool pk_mobileControl::digitsOnly(const tString& text, size_t minLength, size_t maxLength) {
    if (text.size() < minLength || text.size() > maxLength) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// These values end up between double quotes in an AT command, so quotes, backslashes, control
// characters and DEL are all rejected. An empty text passes.
bool pk_mobileControl::safeAtArgument(const tString& text) {
    if (text.size() > 128) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == '"' || c == '\\';
    });
}

// This only checks that the path opens at the slow setting; no AT exchange takes place.
bool pk_mobileControl::testDevice(const tString& path) {
    if (path.empty()) return false;
    tSerial port(path.c_str(), kSettingSlow, true, false, 0);
    return port.isOpen();
}

// In UART mode one device carries both data and control. Otherwise two separate names are looked
// up. The lookups run without the lock, and both paths are stored together under pathLock_, so a
// reader never sees one new path next to one old path.
void pk_mobileControl::resolveDevices() {
    if (!methods_ || !methods_->system_getDeviceName) return;
    tString data, control;
    if (useUart_) {
        data = control = methods_->system_getDeviceName("mobileUart", false, false);
    } else {
        data = methods_->system_getDeviceName("mobileData", true, false);
        control = methods_->system_getDeviceName("mobileCntrl", false, false);
    }
    std::lock_guard<std::mutex> l(pathLock_);
    dataDevice_ = data;
    controlDevice_ = control;
}

// Returns a copy taken under pathLock_, so the caller can use it while resolveDevices runs.
tString pk_mobileControl::dataDevice() const {
    std::lock_guard<std::mutex> l(pathLock_);
    return dataDevice_;
}

tString pk_mobileControl::controlDevice() const {
    std::lock_guard<std::mutex> l(pathLock_);
    return controlDevice_;
}

// Each call opens the control port afresh under serialLock_, so exchanges from different threads
// never interleave. The call sends the command, then reads until an "ok" line arrives (when
// waitForOk is set) or the deadline passes with no new bytes. Afterwards it optionally lowercases
// the text, splits it into lines and cuts out the part after prefix. The result is true only if
// the port opened and, when a prefix was given, a line held it. A timeout alone still returns
// true.
bool pk_mobileControl::atCommand(tString* answer, const tString& command, int timeout_ms, bool toLowerCase,
                                 const tString& prefix, tStringList* lines, bool waitForOk, bool* timedOut,
                                 bool slow) {
    tString got;
    bool opened = false;
    bool expired = false;
    // The path is copied before serialLock_ is taken, so pathLock_ is never held during the slow
    // exchange.
    const tString device = controlDevice();
    {
        std::lock_guard<std::mutex> l(serialLock_);
        // Fast UART speed applies only in UART mode and when slow is false; every other case uses
        // the 9600 setting. The port and the lock live only inside this block, so the parsing
        // below runs without serialLock_.
        tSerial port(device.c_str(), useUart_ && !slow ? kSettingUart : kSettingSlow, true, false, 0);
        if (!port.isOpen()) {
            dfi_ovra_log("umts: opening serial device failed (%s)", device.c_str());
        } else {
            opened = true;
            // Four carriage returns and a line feed end whatever the modem
            // had half received.
            sendText(port, "\r\r\r\r\n" + command + "\r\n");
            tTimeout t(tTimeout::MILLISECONDS);
            // Bytes that keep arriving can stretch the exchange past this deadline.
            t.setTimeout(std::max(timeout_ms, kMinExchangeMs));
            char buf[4096];
            while (true) {
                // Until the first bytes the line itself waits a little, so a
                // test clock that runs ahead does not outpace the modem.
                const int n = port.recv(buf, sizeof buf, got.empty() ? kReadMs : 0);
                if (n > 0) got.append(buf, size_t(n));
                tTime::sleep(kReadMs);
                // With waitForOk false, only the deadline ends the loop, so such a call always
                // takes at least 200 ms.
                if (waitForOk && got.toLower().contains("ok\r\n")) break;
                // Bytes still arriving extend the exchange.
                if (t.timeoutOccured() && n <= 0) {
                    expired = true;
                    break;
                }
            }
        }
    }
    // timedOut is only ever set to true, never cleared, so the caller must start it at false.
    if (expired && timedOut) *timedOut = true;
    if (toLowerCase) got = got.toLower();
    // The raw lines go out before any prefix cut, lowercased if requested. They are appended to
    // the list, which is not cleared first.
    if (lines) {
        tStringList l;
        l.separateString(got, "\n");
        for (tString& line : l) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines->push_back(line);
        }
    }
    bool found = true;
    // Prefix matching runs after lowercasing, so with toLowerCase set the prefix must be lowercase
    // too. A line "+cnum: \"\",\"123\",129\r" with prefix "+cnum:" leaves " \"\",\"123\",129" in
    // got.
    if (opened && !prefix.empty()) {
        found = false;
        tStringList all;
        all.separateString(got, "\n");
        for (const tString& line : all) {
            const size_t at = line.find(prefix);
            if (at == tString::npos) continue;
            got = line.substr(at + prefix.size());
            if (!got.empty() && got.back() == '\r') got.pop_back();
            found = true;
            break;
        }
    }
    if (answer) *answer = got;
    return opened && found;
}

bool pk_mobileControl::atCommandWaitOk(const tString& command, tString* answer) {
    tString a;
    // atCommand returns true even when it timed out, so success is proven by finding "ok\r\n" in
    // the lowercased answer.
    const bool ok = atCommand(&a, command, 3000, true, tString(), nullptr, true) && a.contains("ok\r\n");
    if (answer) *answer = a;
    return ok;
}

bool pk_mobileControl::atWaitOkFast() {
    tString a;
    // The fast and slow probes differ only in the slow flag. In UART mode the fast one tries the
    // 3,000,000 baud setting, while the slow one always uses 9600.
    return atCommand(&a, "at", 500, true, tString(), nullptr, true, nullptr, false) && a.contains("ok");
}

bool pk_mobileControl::atWaitOkSlow() {
    tString a;
    return atCommand(&a, "at", 500, true, tString(), nullptr, true, nullptr, true) && a.contains("ok");
}

// The command is lowercased so that infoText can strip its echo from the lowercased answer. A
// failed exchange yields an empty string.
tString pk_mobileControl::atInfo(const tString& command) {
    const tString cmd = command.toLower();
    tString a;
    if (!atCommand(&a, cmd, 250, true)) return tString();
    return mobile::infoText(a, cmd);
}

// Console access is refused unless the state machine is idle. Both refusals leave a short reason
// in answer, or in a local dummy when answer is null.
bool pk_mobileControl::atCmd(tString* answer, const tString& command, int timeout_ms, bool waitForOk) {
    tString dummy;
    tString& out = answer ? *answer : dummy;
    if (state_ != MS_IDLE) {
        out = "not idle";
        return false;
    }
    // One printable line: a line break would start a second command.
    const bool printable = std::all_of(command.begin(), command.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    // Only bytes 0x20 to 0x7e are allowed. A CR or LF would end the command early and let the rest
    // run as a second command.
    if (command.empty() || command.size() > kMaxConsoleLine || !printable) {
        dfi_ovra_log("umts: AT console command refused (one printable line of at most %u characters)",
                     unsigned(kMaxConsoleLine));
        out = "refused";
        return false;
    }
    return atCommand(&out, command, timeout_ms, true, tString(), nullptr, waitForOk);
}

bool pk_mobileControl::checkDeviceType() {
    // The type is reset first, so a failed query leaves DT_UNKNOWN rather than a stale type.
    deviceType_ = DT_UNKNOWN;
    tString a;
    if (!atCommand(&a, "at+cgmm", 3000, true, tString(), nullptr, true)) return false;
    deviceType_ = mobile::deviceTypeOf(a);
    return true;
}

void pk_mobileControl::retrieveManufacturer() {
    // infoText output is lowercased with blanks removed, so this is a plain substring test on the
    // manufacturer reply.
    telit_ = atInfo("at+cgmi").contains("telit");
}

void pk_mobileControl::setNetworkAuthentication() {
    tString a;
    if (!atCommandWaitOk("at^eons=1", &a)) {
        dfi_ovra_log("umts: error retrieving PLMN");
        return;
    }
    // An empty PLMN is possible when the ^eons reply lacks "^eons:1,". It passes the check below
    // and is sent as an empty quoted string.
    const tString plmn = mobile::parseEonsPlmn(a);
    const tString& password = cfg_.umtsControl.password;
    const tString& user = cfg_.umtsControl.username;
    if (!safeAtArgument(plmn) || !safeAtArgument(password) || !safeAtArgument(user)) {
        dfi_ovra_log("umts: error setting authdata to context 1 (quotes or control characters in user, password or PLMN)");
        return;
    }
    // The arguments go in the order PLMN, password, user name, each quoted, for context 1 with the
    // fixed value 2.
    const bool ok = atCommandWaitOk("at^authdata=1,2,\"" + plmn + "\",\"" + password + "\",\"" + user + "\"");
    dfi_ovra_log(ok ? "umts: setting authdata to context 1 successful" : "umts: error setting authdata to context 1");
}

tString pk_mobileControl::retrieveOwnNumber() {
    tString a;
    if (!atCommand(&a, "at+cnum", 1000, true, "+cnum:")) return tString();
    return mobile::parseCnum(a);
}

void pk_mobileControl::retrieveIdentity() {
    // A snapshot is taken under stateLock_, the slow serial queries run without it, and only the
    // sim and device parts are written back. Other fields updated meanwhile are therefore kept.
    tMobileState known;
    {
        std::lock_guard<std::mutex> l(stateLock_);
        known = mobileState_;
    }
    tMobileState got = known;
    // Only empty fields are queried, so each identity value is fetched once until something clears
    // it.
    if (known.sim.number.empty()) got.sim.number = retrieveOwnNumber();
    if (known.device.imei.empty()) got.device.imei = atInfo("at+cgsn");
    if (known.sim.imsi.empty()) got.sim.imsi = atInfo("at+cimi");
    // The lowercased, blank-free answer still contains "ccid:"; strAfter keeps only what follows
    // it.
    if (known.sim.ccid.empty()) got.sim.ccid = atInfo("at+ccid").strAfter("ccid:");
    if (known.device.manufacturer.empty()) got.device.manufacturer = atInfo("at+cgmi");
    if (known.device.product.empty()) got.device.product = atInfo("at+cgmm");
    std::lock_guard<std::mutex> l(stateLock_);
    mobileState_.sim = got.sim;
    mobileState_.device = got.device;
}

// Returns false only when the signal has stayed bad past the sigQualityTimeout_s window. A good
// reading re-arms that window, and bad readings inside it still return true. A failed query leaves
// the default-constructed signal or registration values to be applied.
bool pk_mobileControl::retrieveSignalQuality() {
    if (identityWanted_) {
        identityWanted_ = false;
        retrieveIdentity();
    }
    tString a;
    mobile::tSignal signal;
    if (atCommand(&a, "at+csq", 200, true, "csq:")) signal = mobile::parseCsq(a);
    // +CREG=2 asks for location data in the +CREG? reply, so lac and cid are filled; the answer to
    // this set command is discarded.
    atCommand(nullptr, "at+creg=2", 200, true);
    mobile::tRegistration reg;
    if (atCommand(&a, "at+creg?", 200, true, "creg:")) reg = mobile::parseCreg(a);
    bool good;
    {
        std::lock_guard<std::mutex> l(stateLock_);
        good = mobileState_.update(signal.rssi, signal.ber, enabled());
        // act is cast straight to the enum, so a missing field yields whatever -1 or the struct
        // default maps to.
        mobileState_.ranType = static_cast<tePkMobileRan>(reg.act);
        mobileState_.regState = reg.state;
        mobileState_.lac = reg.lac;
        mobileState_.cid = reg.cid;
    }
    if (good) {
        signalTimeout_.setTimeout(cfg_.sigQualityTimeout_s);
        return true;
    }
    if (!signalTimeout_.timeoutOccured()) return true;
    const int64_t now = tTime::sysTime_ms();
    // Limits the "bad sigQ" message to once per second, however often this is polled.
    if (now - lastBadSignalLogMs_ >= 1000) {
        lastBadSignalLogMs_ = now;
        dfi_ovra_log("umts: bad sigQ");
    }
    return false;
}

void pk_mobileControl::invalidateState() {
    std::lock_guard<std::mutex> l(stateLock_);
    mobileState_.update(tMobileState::RSSI_INVALID, tMobileState::RSSI_INVALID, enabled());
}

// Only 115200 and 3,000,000 baud are accepted. Settings are probed in kProbeOrder until the modem
// answers "at". If that setting already has the wanted rate, the call is done. Otherwise at+ipr is
// sent at the old rate, and if no ok comes back the port is reopened at the target and checked up
// to five times. The first setting that answers decides the result; later settings are tried only
// while none has answered.
bool pk_mobileControl::setBaudrate(unsigned rate, const tString& device) {
    dfi_ovra_log("umts: try to set desired baudrate (%u baud)", rate);
    if (rate != 115200 && rate != 3000000) {
        dfi_ovra_log("umts: invalid baud rate %u", rate);
        return false;
    }
    const int target = rate == 115200 ? kSettingUart115k : kSettingUart;
    const tString dev = device.empty() ? controlDevice() : device;
    static const int kProbeOrder[] = {1, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // serialLock_ is held across the whole probe, so no atCommand can open the port at another
    // speed in between.
    std::lock_guard<std::mutex> l(serialLock_);
    for (int setting : kProbeOrder) {
        tSerial port(dev.c_str(), setting, true, false, 0);
        if (!port.isOpen()) continue;
        if (!sendText(port, "\r\r\r\r\nat\r\n") || !waitForOk(port, 200)) continue;
        const unsigned baud = tSerial::baudOfSetting(setting);
        if (baud == rate) {
            dfi_ovra_log("umts: modem operating on desired baudrate: %d", int(baud));
            return true;
        }
        dfi_ovra_log("umts: modem operating on baudrate: %d, switch to %u", int(baud), rate);
        // An ok still received at the old rate is taken as success without reopening the port.
        if (sendText(port, "\r\nat+ipr=" + tString::fromUInt(rate) + "\r\n") && waitForOk(port, 200)) {
            dfi_ovra_log("umts: successful switched to baudrate %d", int(rate));
            return true;
        }
        port.exit();
        // The port object is reused: it is closed and then opened again on the same path at the
        // target setting.
        if (!port.init(dev.c_str(), target, true, false, 0)) {
            dfi_ovra_log("umts: no response to switch command");
            dfi_ovra_log("umts: setting desired baudrate (%u baud) failed", rate);
            return false;
        }
        for (int i = 0; i < 5; ++i) {
            if (sendText(port, "\r\r\nat\r\n") && waitForOk(port, 200)) {
                dfi_ovra_log("umts: successful switched to baudrate %d", int(rate));
                return true;
            }
        }
        dfi_ovra_log("umts: no response to switch command");
        dfi_ovra_log("umts: setting desired baudrate (%u baud) failed", rate);
        return false;
    }
    dfi_ovra_log("umts: setting desired baudrate (%u baud) failed", rate);
    return false;
}

// Probes selfTestUart_ instead of the resolved control device, and asks for the fast UART rate.
bool pk_mobileControl::testUartOperation() { return setBaudrate(3000000, selfTestUart_); }
