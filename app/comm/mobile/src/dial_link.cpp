// The dial file, the dialler and the ping check.
#include <cctype>

#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tProcess.h"
#include "mobile/link_parse.h"
#include "mobile/mobile_link.h"
#include "mobile/pk_mobileControl.h"

namespace {

// Fallback template name, used when the configured one is unsafe or absent from the mobile folder.
const char* const kDefaultTemplate = "wvdial.conf.0";
// Upper bound on how much of a template loadFromFile reads.
constexpr size_t kMaxTemplate = 64 * 1024;

// A line break in a value would add lines of its own to the dial file.
bool oneLine(const tString& value) {
    // An empty value counts as one line and is accepted.
    for (char c : value)
        if (std::iscntrl(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

// Checks all five values for control characters, picks a template, fills its placeholders and
// writes the result to mobileCfgFile. Any check or read failure logs and returns before anything
// is written, so the previous dial file stays in place.
void tMobileLink::writeDialFile(const tString& dataDevice) {
    tMobileConfig cfg = mc_.mobileConfigCopy();
    // An empty user name or password becomes the word "blank", so the placeholders are never
    // replaced with nothing.
    const tString user = cfg.umtsControl.username.empty() ? tString("blank") : cfg.umtsControl.username;
    const tString password = cfg.umtsControl.password.empty() ? tString("blank") : cfg.umtsControl.password;
    // The entries hold references to user, password, cfg and dataDevice, all of which outlive the
    // loop.
    const struct {
        const char* name;
        const tString& value;
    } fields[] = {{"user name", user},
                  {"password", password},
                  {"dial string", cfg.umtsControl.atdDialString},
                  {"domain", cfg.umtsControl.providerDomain},
                  {"device", dataDevice}};
    for (const auto& f : fields) {
        if (oneLine(f.value)) continue;
        dfi_ovra_log("umts: dial file not written: the %s holds a line break or control character", f.name);
        return;
    }
    const tString folder = mc_.workDir() + "mobile/";
    tString name = cfg.cfgFileTemplate;
    // A configured name that fails kt::isSafeBaseName or is missing from the folder falls back to
    // the default. The fallback is stored in the configuration and saved, so later calls find it
    // directly.
    if (!kt::isSafeBaseName(name) || !tFileInfo::exists((folder + name).c_str())) {
        dfi_ovra_log("umts: config file template not determined, set to default");
        name = kDefaultTemplate;
        cfg.cfgFileTemplate = name;
        tstPkGeneralMethods* m = mc_.methods();
        if (m && m->setMobileConfig) m->setMobileConfig(&cfg);
        if (m && m->saveConfig) m->saveConfig("mobile: set default wvdial cfg");
    }
    tString text;
    // The fallback template may be missing too; in that case nothing is written.
    if (!text.loadFromFile((folder + name).c_str(), kMaxTemplate)) {
        dfi_ovra_log("umts: config file template '%s' not readable", name.c_str());
        return;
    }
    text.replace("<device>", dataDevice.c_str());
    text.replace("<dialString>", cfg.umtsControl.atdDialString.c_str());
    text.replace("<userName>", user.c_str());
    text.replace("<userPassword>", password.c_str());
    text.replace("<domainName>", cfg.umtsControl.providerDomain.c_str());
    // It holds the password: readable by root only.
    if (!tFile::writeFileAtomic(cfg.mobileCfgFile.c_str(), text.data(), text.size(), 0600)) {
        dfi_ovra_log("umts: writing config file %s failed", cfg.mobileCfgFile.c_str());
        return;
    }
    dfi_ovra_log("umts: config file ready");
}

void tMobileLink::startDialer(unsigned attempt) {
    // The attempt number is logged counting from 1.
    dfi_ovra_log("umts: run wvdial (attempt %u)", attempt + 1);
    // Any running wvdial or pppd is killed first, then the code waits 100 ms before a new dialler
    // starts.
    stopDialer();
    tTime::sleep(100);
    if (!mc_.mobileConfig().logWvDial) {
        kt::commandRunner().start({"wvdial"});
        return;
    }
    kt::commandRunner().start({"wvdial"}, mc_.workDir() + "wvdial.log");
}

void tMobileLink::stopDialer() {
    // Each program gets its own killall with SIGKILL and a 5000 ms limit; -q keeps killall quiet
    // when nothing is running.
    for (const char* program : {"wvdial", "pppd"}) kt::commandRunner().run({"killall", "-q", "-s", "KILL", program}, 5000);
}

bool tMobileLink::ping(const tString& host) {
    // An empty host means the configured ping server. The target goes through isPingHost before it
    // becomes an argument, so it cannot be read as a ping option.
    const tString target = host.empty() ? mc_.mobileConfigCopy().umtsControl.pingServer : host;
    if (!mobile::isPingHost(target)) {
        dfi_ovra_log("umts: ping refused: '%s' is no address or host name", target.c_str());
        return false;
    }
    // One packet over ppp0 with a 2000 ms limit on the whole command.
    const kt::CommandResult r = kt::commandRunner().run({"ping", "-nq", target, "-I", "ppp0", "-c", "1"}, 2000);
    if (r.output.empty()) {
        dfi_ovra_log("umts: ping failed: no result");
        return false;
    }
    const mobile::tPingCounts counts = mobile::parsePingOutput(r.output);
    // Output without a "packets transmitted" summary fails without a log line.
    if (!counts.found) return false;
    if (counts.sent != 1) {
        dfi_ovra_log("umts: ping failed: sould send %d packets, but just %d transmitted", 1, counts.sent);
        return false;
    }
    if (counts.received != 1) {
        dfi_ovra_log("umts: ping failed: %d transmitted, %d received", counts.sent, counts.received);
        return false;
    }
    return true;
}

// True when pausing is configured and the traffic timeout has not yet occurred. It is also true
// when the general methods or their traffic callback are missing.
bool tMobileLink::trafficPaused() const {
    tstPkGeneralMethods* m = mc_.methods();
    if (!mc_.mobileConfig().umtsControl.pauseIfTraffic) return false;
    return !(m && m->trafficTimeoutOccured && m->trafficTimeoutOccured());
}

// Runs one step of the ping watchdog each time it is called. It returns false only when trialCount
// consecutive pings have failed, and then drops back to PING_OFF so the next wanted call restarts
// it.
bool tMobileLink::pingCheckStep() {
    const tMobileConfig& cfg = mc_.mobileConfig();
    const bool wanted = cfg.umtsControl.userEnabled && !cfg.umtsControl.pingServer.empty() && !trafficPaused();
    switch (pingState_) {
    case PING_OFF:
        if (!wanted) return true;
        // A short first timer makes the first ping come soon after activation rather than a full
        // interval later.
        pingTimer_.setTimeout(1);
        pingFailures_ = 0;
        dfi_ovra_log("umts: activate ping check");
        pingState_ = PING_ACTIVE;
        return true;
    case PING_ACTIVE:
        if (!wanted) {
            dfi_ovra_log("umts: deactivate ping check");
            pingState_ = PING_OFF;
            return true;
        }
        if (!pingTimer_.timeoutOccured()) return true;
        pingTimer_.setTimeout(cfg.umtsControl.pingInterval);
        if (ping(tString())) {
            pingFailures_ = 0;
            return true;
        }
        // With trialCount 3, the first and second failures return true and the third returns
        // false. A trialCount of 0 or 1 fails on the first miss.
        if (++pingFailures_ < cfg.umtsControl.trialCount) return true;
        dfi_ovra_log("umts: ping failed (%d times)", int(cfg.umtsControl.trialCount));
        pingState_ = PING_OFF;
        return false;
    default:
        dfi_ovra_log("umts: invalid ping check state transition");
        pingState_ = PING_OFF;
        return true;
    }
}
