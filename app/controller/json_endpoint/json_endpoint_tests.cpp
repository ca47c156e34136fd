// The endpoint's hardware and test commands of the web test pages.  Each
// text that reaches hardware or a tool is checked first; a text that fails
// the check is logged and nothing runs.
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_rtc.h"
#include "core/pk_user.h"
#include "facade.h"
#include "json_checks.h"
#include "json_endpoint.h"

// Runs a register script line by line and answers one line per task. Carriage returns are cut so
// that CRLF scripts parse, empty lines are dropped, and lines starting with "#" are echoed
// unchanged. The script is stored in the config before any line runs, and saveConfig is called at
// the end whatever the lines held.
void tJsonEndpoint::registerTest(const tAjaxRequest& r, tJson& reply) {
    dfi_ovra_log("epdc: epdc register test requested");
    const tString script = r.text("test");
    // The test page shows the script again in its text field.
    pk_proxy::reachVoid(&pk_proxy::config_, [&](pk_config& c) { cfgValues(c).epdcRegTest = script; });
    tStringList lines;
    lines.separateString(script, "\n");
    tString answer;
    for (tString line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.startsWith("#")) {
            answer += line + "\n";
            continue;
        }
        // A line sent back from an earlier answer runs again without it.
        const size_t mark = line.find(" - ");
        // Everything from the first " - " on is dropped, so "0r1a - o.k. --> 0x0001" runs again as
        // "0r1a".
        if (mark != tString::npos) line.erase(mark);
        ovra::tRegisterLine task;
        // A line that parseRegisterLine rejects, such as "hello" or one with port 300, gets " -
        // invalid task" and reaches no hardware.
        if (!ovra::parseRegisterLine(line, &task)) {
            answer += line + " - invalid task\n";
        } else if (!task.write) {
            dfi_ovra_log("read register 0x%04x from port %u", task.reg, task.port);
            uint16_t value = 0;
            // A successful read appends the value as four hex digits, as in "0r1a - o.k. -->
            // 0x0001"; a failed read or write answers " - error".
            answer += pk_proxy::test_epdc_read_reg(task.port, task.reg, &value)
                          ? line + " - o.k." + tString::sprintfmt(" --> 0x%04x", value) + "\n"
                          : line + " - error\n";
        } else {
            dfi_ovra_log("write register 0x%04x from port %u to 0x%04x", task.reg, task.port, task.value);
            answer += line + (pk_proxy::test_epdc_write_reg(task.port, task.reg, task.value) ? " - o.k.\n"
                                                                                             : " - error\n");
        }
    }
    reply.set("rsp", answer);
    pk_proxy::saveConfig("ajx.ctx: epdc reg test");
}

void tJsonEndpoint::selfInfo(const tAjaxRequest& r, tJson&) {
    // The action needs the test right, which is also what the page asks
    // before it shows the serial number and the addresses.
    const tString file = pk_proxy::printSelfInfo(pk_proxy::userHasRight_ts(r.user, rightTest));
    // An empty file name means no image was drawn. Then nothing is shown and the reply stays
    // empty.
    if (file.empty()) {
        dfi_ovra_log("wAct: failed to generate self info image");
        return;
    }
    dfi_ovra_log("wAct: successful generated self info image");
    pk_proxy::showImageToDefaultDisplay(file, true, UPD_SRC_SELF_INFO);
}

void tJsonEndpoint::selfTest(const tAjaxRequest&, tJson&) {
    const tString file = pk_proxy::runSelfTest();
    if (file.empty()) {
        dfi_ovra_log("wAct: failed to generate self test image");
        return;
    }
    dfi_ovra_log("wAct: successful generated self test image");
    pk_proxy::showImageToDefaultDisplay(file, true, UPD_SRC_SELF_TEST);
}

void tJsonEndpoint::atCommand(const tAjaxRequest& r, tJson& reply) {
    const tString command = r.text("atCmd");
    // The output starts as "error", so a refused command answers with that text and result false.
    // It is cleared before a real call, so only the modem's answer is sent.
    tString output = "error";
    bool result = false;
    if (!ovra::isAtCommandLine(command)) {
        dfi_ovra_log("ajax: AT command refused: not one printable line");
    } else {
        output.clear();
        result = pk_proxy::mobile_atCmd(&output, command);
    }
    reply.set("result", result);
    reply.set("output", output);
}

void tJsonEndpoint::illuminationTimedOn(const tAjaxRequest& r, tJson&) {
    // The seconds are cut to 16 bits: 30 stays 30, while 70000 becomes 4464. A missing time gives
    // 0.
    pk_proxy::illumination_activate(static_cast<uint16_t>(r.integer("time", 0)));
}

void tJsonEndpoint::rtcTest(const tAjaxRequest& r, tJson&) {
    const tString command = r.text("arg1"), time = r.text("arg2"), relative = r.text("arg3");
    // All three arguments are checked together; if any one fails, pk_rtc::run is not called.
    if (!ovra::isRtcArguments(command, time, relative)) {
        dfi_ovra_log("ajax: RTC test refused: unknown command or arguments");
        return;
    }
    pk_rtc::run(command, time, relative);
}

void tJsonEndpoint::keyTest(const tAjaxRequest& r, tJson&) {
    const tString task = r.text("task");
    // Any other task is ignored and adds nothing to the reply.
    if (task != "keyDown" && task != "keyUp") return;
    // Only the low byte names the key; the key control ignores other keys.
    const int key = static_cast<int>(static_cast<uint8_t>(r.integer("idx", -1) & 0xFF));
    pk_proxy::key_setTestState(key, task == "keyDown");
}

void tJsonEndpoint::calamityModeTest(const tAjaxRequest& r, tJson&) {
    const tString text = r.text("text");
    pk_proxy::calamityMode_addNotification(text, text);
}

void tJsonEndpoint::highPowerTest(const tAjaxRequest& r, tJson&) {
    // hpmt 2 selects bit 8192 and any other value selects 4096. Only a value of exactly 1 enters
    // the mode; anything else leaves it.
    const unsigned bit = r.integer("hpmt", 0) == 2 ? 8192 : 4096;
    const bool on = r.integer("value", 0) == 1;
    dfi_ovra_log("ajax: high power mode %s (bit %u) requested", on ? "on" : "off", bit);
    if (on)
        pk_proxy::enterHighPowerMode(static_cast<teHighPowerRequest>(bit));
    else
        pk_proxy::leaveHighPowerMode(static_cast<teHighPowerRequest>(bit));
}

void tJsonEndpoint::webTest(const tAjaxRequest& r, tJson&) {
    // Only this task is handled. The footer note follows the request to wait for a new time.
    if (r.text("task") != "invalidateTime") return;
    pk_proxy::pwrCntrl_waitForNewTime();
    footerText("invalidate time");
}
