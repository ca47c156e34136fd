// The SIM PIN procedure, run on entering "set pin".  Only the configured
// PIN (digits) and a PUK handed over by the web page (digits) ever reach
// the "at+cpin=" line.
#include "core/dfi_ovra_log.h"
#include "core/system_state.h"
#include "mobile/at_parse.h"
#include "mobile/pk_mobileControl.h"

namespace {
// Runs the SIM PIN step. The modem is first reset with "atz" and then asked for its PIN state with
// "at+cpin?". If that answer holds an error, the query is repeated once, after a reset, verbose
// error reporting and, on Telit modems, a SIM-detection toggle. pinDecide maps the answer text to
// the next state: it may stop and disable mobile data, send a stored PUK with the configured PIN,
// send the PIN, or go on to wait for the carrier. pinSetResult turns the result of sending the PIN
// into a stop, a retry through MS_SET_PIN or the carrier wait. The PUK from the web page sits in
// puk_ behind pukLock_ and is cleared once it has been sent.
constexpr int64_t kResetFor_ms = 20000;
// pinSetResult retries through MS_SET_PIN only while pinRetries_ is below this, and names this
// number in the stop reason when it gives up.
constexpr unsigned kPinRetries = 4;
// The +CME ERROR number that pinSetResult treats as a wrong PIN. It stops at once instead of
// retrying, and pinDecide sets this same number itself when it refuses the configured PIN.
constexpr int kWrongPassword = 16;

// Runs the answer through mobile::blankControls and keeps every character except spaces, so the
// modem's multi-line reply is logged as one compact token.
tString strippedAnswer(const tString& answer) {
    tString out;
    for (char c : mobile::blankControls(answer))
        if (c != ' ') out += c;
    return out;
}
} // namespace

void pk_mobileControl::pinProcedure() {
    dfi_ovra_log("umts: check if pin has to be set");
    // This flag is cleared on every run and only set again in the branch for a PUK prompt with no
    // PUK at hand, so a stale value from an earlier run does not survive.
    pukRequired_ = false;

    // Reset the modem until it answers, the port is gone or 20 s passed.
    tTimeout resetFor(tTimeout::MILLISECONDS);
    resetFor.setTimeout(kResetFor_ms);
    // Counts every "atz" sent, including the last one, so the log shows at least 1.
    int attempts = 0;
    for (;;) {
        tString a;
        ++attempts;
        // The loop ends on the first of three events: atCommand fails (for example the port is
        // gone), the answer contains "ok", or the 20 s timeout has expired. The log line after the
        // loop is written in all three cases.
        if (!atCommand(&a, "atz", 1000, true) || a.contains("ok") || resetFor.timeoutOccured()) break;
    }
    dfi_ovra_log("umts: set pin: resetting device successful (%d attempts)", attempts);

    tString answer;
    // Here a transport failure stops the procedure outright. An answer that merely contains
    // "error" is handled in the retry branch below.
    if (!atCommand(&answer, "at+cpin?", 500, true)) {
        dfi_ovra_log("umts: requesting pin state failed");
        changeState(MS_STOPPED, "requesting pin state failed");
        return;
    }
    dfi_ovra_log("umts: set pin: handle '%s'", strippedAnswer(answer).c_str());

    if (answer.contains("error")) {
        dfi_ovra_log("umts: get sim pin state: failed first time");
        tTime::sleep(100);
        atCommand(nullptr, "atz", 500, true);
        retrieveManufacturer();
        // Verbose error text (+CMEE=2) makes the second "+cme error:" line carry words, which are
        // then cut out for the journal below.
        atCommand(nullptr, "at+cmee=2", 500, true);
        tTime::sleep(500);
        if (telit_) {
            dfi_ovra_log("umts: manufacturer is TELIT, try to restart SIM action");
            atCommand(nullptr, "AT#SIMDET=0", 500, true);
            tTime::sleep(6000);
            atCommand(nullptr, "AT#SIMDET=2", 500, true);
            dfi_ovra_log("umts: SIM action restarted");
        }
        tStringList lines;
        // lines receives the individual answer lines, so the error text can be searched line by
        // line.
        atCommand(&answer, "at+cpin?", 500, true, tString(), &lines);
        if (answer.contains("error")) {
            dfi_ovra_log("umts: get sim pin state: failed a second time");
            tString text;
            // Takes the text after "error:" from the first line that has it, trimmed. If no line
            // has it, text stays empty and the journal and stop reason carry an empty detail.
            for (const tString& line : lines) {
                if (!line.contains("error:")) continue;
                text = line.strAfter("error:").trim();
                break;
            }
            journal("SIM card malfunction", 0, text);
            // The stop carries the hardware restart delay, converted to unsigned, for the next
            // attempt.
            restartDelay_ = unsigned(hardwareRestartDelay());
            changeState(MS_STOPPED, "SIM card malfunction (" + text + ")");
            return;
        }
        journal("retrieve SIM state took two attemps", 1);
        dfi_ovra_log("umts: retrieve SIM state took two attemps");
    }
    // answer here is either the first clean reply or the second one, which passed the error check.
    pinDecide(answer);
}

void pk_mobileControl::pinDecide(const tString& answer) {
    // The PUK is copied under the lock, so pukLock_ is not held while the slow AT exchange runs.
    tString puk;
    {
        std::lock_guard<std::mutex> l(pukLock_);
        puk = puk_;
    }
    const tString& pin = cfg_.pin;
    // Matching uses contains(), so "sim puk2" must be tested before "sim puk", and "sim pin2"
    // before "sim pin". Otherwise the PIN2 and PUK2 prompts would fall into the PIN1 and PUK1
    // branches.
    if (answer.contains("sim puk2")) {
        dfi_ovra_log("umts: SIM PUK 2 required");
        journal("SIM PUK 2 required, UMTS disabled", 0);
        if (callbacks_.disableMobile) callbacks_.disableMobile();
        changeState(MS_STOPPED, "SIM PUK 2 required");
    } else if (answer.contains("sim puk") && puk.empty()) {
        dfi_ovra_log("umts: SIM PUK 1 required");
        journal("SIM PUK required, UMTS disabled", 0);
        if (callbacks_.disableMobile) callbacks_.disableMobile();
        pukRequired_ = true;
        changeState(MS_STOPPED, "SIM PUK required");
    } else if (answer.contains("sim puk")) {
        dfi_ovra_log("umts: set puk");
        tString a;
        bool opened = false;
        // The PUK form of at+cpin also carries the new PIN, so the configured PIN must be 4 to 8
        // digits before anything is written.
        if (digitsOnly(pin, 4, 8)) {
            opened = atCommand(&a, "at+cpin=\"" + puk + "\",\"" + pin + "\"", 500, true);
        } else {
            dfi_ovra_log("umts: configured pin refused (4 to 8 digits expected)");
        }
        // Once the PUK has gone out it is dropped whatever the reply, so a wrong PUK is not sent
        // again on the next run. If the PIN was refused and nothing was sent, the PUK stays
        // stored.
        if (opened) {
            std::lock_guard<std::mutex> l(pukLock_);
            puk_.clear();
        }
        if (opened && a.contains("ok")) {
            journal("SIM PIN with SIM PUK recovered", 2);
            changeState(MS_SET_PIN, "recovering sim pin with sim puk o.k.");
        } else {
            journal("recovering SIM PIN with SIM PUK failed, UMTS disabled", 0);
            if (callbacks_.disableMobile) callbacks_.disableMobile();
            changeState(MS_STOPPED, "recovering pin with puk failed");
        }
    } else if (answer.contains("sim pin2")) {
        dfi_ovra_log("umts: SIM PIN 2 required");
        journal("SIM PIN 2 required, UMTS disabled", 0);
        if (callbacks_.disableMobile) callbacks_.disableMobile();
        changeState(MS_STOPPED, "SIM PIN 2 required");
    } else if (answer.contains("sim pin")) {
        dfi_ovra_log("umts: set pin: setting pin is required");
        // Numeric error reporting (+CMEE=1) makes a failed at+cpin answer "+cme error: <n>", which
        // pinSetResult reads with parseCmeError.
        atCommand(nullptr, "at+cmee=1", 500, true);
        tString a;
        bool opened = false;
        if (digitsOnly(pin, 4, 8)) {
            opened = atCommand(&a, "at+cpin=" + pin, 500, true);
        } else {
            // Nothing but digits goes on the line: a PIN is no place for more commands.
            dfi_ovra_log("umts: configured pin refused (4 to 8 digits expected)");
            // A refused PIN is reported as error 16 with opened set. pinSetResult then journals a
            // wrong PIN and stops, instead of retrying up to kPinRetries times.
            a = "+cme error: 16";
            opened = true;
        }
        pinSetResult(opened, a);
    } else if (answer.contains("ready")) {
        dfi_ovra_log("umts: SIM is ready");
        changeState(MS_WAIT_FOR_CARRIER, "SIM is ready");
    } else {
        // Any other answer leaves the state unchanged; it is only logged.
        dfi_ovra_log("umts: pin proceedure done");
    }
}

// Reads the result of sending the PIN. If it was not sent, the procedure stops. Error 16 stops
// with a journal entry. Any other error retries by re-entering MS_SET_PIN after 1 s while
// pinRetries_ is below 4, and otherwise stops. An "ok" moves on to the carrier wait. An answer
// with neither error nor ok is only logged.
void pk_mobileControl::pinSetResult(bool opened, const tString& answer) {
    if (!opened) {
        dfi_ovra_log("umts: setting pin failed");
        changeState(MS_STOPPED, "setting pin failed");
        return;
    }
    if (answer.contains("error")) {
        // The result is -1 when the error carries no number, for example a plain "error" or a text
        // error; that case also takes the retry path.
        const int error = mobile::parseCmeError(answer);
        if (error == kWrongPassword) {
            dfi_ovra_log("umts: wrong pin");
            journal("setting SIM PIN failed, wrong pin, UMTS disabled", 0);
            changeState(MS_STOPPED, "can't set pin: wrong pin");
            return;
        }
        if (pinRetries_ < kPinRetries) {
            // The 1 s pause comes before re-entering the set-PIN state, so the modem is not hit
            // again at once.
            tTime::sleep(1000);
            dfi_ovra_log("umts: setting pin failed (error %d), retry", error);
            changeState(MS_SET_PIN, "setting pin failed, retry");
        } else {
            changeState(MS_STOPPED, "setting pin failed " + tString::fromUInt(kPinRetries) + " times");
        }
        return;
    }
    if (answer.contains("ok")) {
        dfi_ovra_log("umts: pin set successfully");
        changeState(MS_WAIT_FOR_CARRIER, "pin set successfully");
        return;
    }
    dfi_ovra_log("umts: pin proceedure done");
}
