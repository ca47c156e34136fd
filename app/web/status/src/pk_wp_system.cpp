/*
 * Builds the system page. It starts with a status table of system state, hardware config, kernel
 * sysinfo figures, link rates and the fuse word, with chart canvases beside it. Next comes the
 * EPDC port table for users with every right, then systemSpace, systemStorage, getUsbDevices and
 * getApplicationState, in that order. Each source is reached through an optional pointer that is
 * checked first. When a source is absent, its struct keeps default values and the page shows
 * those.
 */
#include "pk_wp_system.h"

#include <sys/sysinfo.h>

#include "core/pk_lang.h"
#include "core/pk_sys.h"
#include "core/tParam.h"
#include "webcore/pk_web_htmlHelper.h"
#include "webcore/pk_web_pages.h"

using H = pk_web_htmlHelper;

namespace {

tString systemPhrase(unsigned n) { return pk_lang::get(n); }

tString heading(unsigned n) { return H::tr(H::th(systemPhrase(n), 2)); }
tString row(const tString& label, const tString& value) { return H::tr(H::td(label) + H::td(value)); }

// "%g" gives up to six significant digits, for example 33.3333 for 100/3.
tString number(double value) { return tString::sprintfmt("%g", value); }

// Type values 0 to 3 index the table. Anything higher reads "invalid".
const char* proximitySensorName(unsigned type) {
    static const char* const names[] = {"undefined", "SI1143", "VL53L0X", "VL53L1X"};
    return type < sizeof names / sizeof names[0] ? names[type] : "invalid";
}

// One status value as its cell; the texts per value start at 1.
tString statusCell(int value, std::initializer_list<const char*> texts) {
    const char* text = "unknown";
    if (value >= 1 && static_cast<size_t>(value) <= texts.size()) text = texts.begin()[value - 1];
    return tString("<td>") + text + "</td>";
}

tString idleBusy(int value) { return statusCell(value, {"idle", "busy"}); }

} // namespace

pk_wp_system::pk_wp_system(pk_proxy* proxy, tstPkGeneralMethods* methods, const webstatus::tStatusCalls& calls)
    : tWebPage("/system.html"), pk_generic(proxy), methods_(methods), calls_(calls) {}

tString pk_wp_system::page(mg_connection* conn, const char*) {
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlSystem, {}, {}, true, true) + getPageContent(conn) +
           pk_web_pages::responseTail(methods_, false, conn);
}

// Decimal units, truncated, with strict thresholds: 1000 gives "1000 B", 1001 gives "1 kB", and
// 1500000 gives "1 MB".
tString pk_wp_system::sizeStr(uint64_t bytes) {
    tString unit = "B";
    uint64_t value = bytes;
    if (bytes > 1000000) {
        value = bytes / 1000000;
        unit = "M" + unit;
    } else if (bytes > 1000) {
        value = bytes / 1000;
        unit = "k" + unit;
    }
    return tString::fromUInt(value) + " " + unit;
}

// Each count becomes a percentage of the total. The text lists o.k., then errors, then timeouts,
// unlike the argument order. For example, 90, 5, 5 gives "o.k.: 90 | err: 5 | to: 5".
tString pk_wp_system::linkRateText(uint64_t ok, uint64_t timeouts, uint64_t errors) {
    const uint64_t sum = ok + timeouts + errors;
    if (sum == 0) return "zero";
    const auto share = [&](uint64_t n) { return number(static_cast<double>(n * 100) / static_cast<double>(sum)); };
    return "o.k.: " + share(ok) + " | err: " + share(errors) + " | to: " + share(timeouts);
}

tString pk_wp_system::getPageContent(const mg_connection* conn) const {
    // everyRight gates the EPDC table and is handed on to getApplicationState.
    const bool everyRight = webstatus::userHasRight(methods_, conn, webstatus::kEveryRight);
    tString out = "<h1>" + systemPhrase(179) + "</h1>\r\n<br/>\r\n";
    out += statusTable();
    if (everyRight) out += epdcTable();
    out += systemSpace();
    out += systemStorage();
    out += getUsbDevices();
    out += getApplicationState(everyRight);
    return out;
}

tString pk_wp_system::statusTable() const {
    tSystemState state;
    if (methods_ && methods_->getSystemState) methods_->getSystemState(&state);
    tHwConfig hw;
    if (methods_ && methods_->getHwCfg) methods_->getHwCfg(&hw);

    // The auxiliary controller's counters leave the state as 32-bit halves.
    const auto counter = [&](unsigned i) {
        return static_cast<uint64_t>(state.linkCounters[2 * i]) |
               (static_cast<uint64_t>(state.linkCounters[2 * i + 1]) << 32);
    };
    const tString linkRate = linkRateText(counter(0), counter(1), counter(2));

    struct sysinfo info {};
    // A failing sysinfo call drops the whole status table.
    if (sysinfo(&info) != 0) return tString();

    const uint32_t appRam = methods_ && methods_->getApplicationRam ? methods_->getApplicationRam() : 0;
    // The kernel counts in units of mem_unit bytes (1 on the sign's board).
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const auto bytes = [unit](unsigned long count) { return uint64_t(count) * unit; };
    // Percentages are taken against a hundredth of total RAM. With 512000000 bytes total, a
    // hundredth is 5120000, so 51200000 bytes of application RAM shows 10%. A total under 100
    // bytes gives 0% instead of dividing by zero.
    const uint64_t hundredth = bytes(info.totalram) / 100;
    const uint64_t appPercent = hundredth ? appRam / hundredth : 0;
    const uint64_t freePercent = hundredth ? bytes(info.freeram) / hundredth : 0;
    uint32_t fuseWord = 0;
    const bool fusesValid = calls_.fusesValid && calls_.fusesValid(&fuseWord);
    // The word is printed even when the call reports it invalid, marked as such.
    const tString fuses = tString::sprintfmt("0x%08X (%s)", fuseWord, fusesValid ? "valid" : "invalid");

    tString out = "<table border=\"0\"><tr><td><table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">";
    out += heading(599);
    // A board without a frequency driver reads -1.
    out += row(systemPhrase(598), tString::fromInt(pk_sys::getCpuFrequenzy_Hz()) + " Hz");
    out += heading(396);
    out += row(systemPhrase(4), systemPhrase(395));
    out += row(systemPhrase(398), tString::fromInt(state.upTimeSystem_s) + " " + systemPhrase(152));
    out += row(systemPhrase(399), tString::fromUInt(state.upTimeKt_s) + " " + systemPhrase(152));
    out += row(systemPhrase(626), tString::fromUInt(state.cpuLoad) + " %");
    out += row(systemPhrase(400), sizeStr(bytes(info.totalram)));
    out += row(systemPhrase(401), sizeStr(bytes(info.freeram)) + " (" + tString::fromUInt(freePercent) + "%)");
    out += row(systemPhrase(402), sizeStr(appRam) + " (" + tString::fromUInt(appPercent) + "%)");
    out += row(systemPhrase(403), sizeStr(bytes(info.sharedram)));
    out += row(systemPhrase(404), sizeStr(bytes(info.bufferram)));
    out += row(systemPhrase(405), sizeStr(bytes(info.totalswap)));
    out += row(systemPhrase(406), sizeStr(bytes(info.freeswap)));
    out += row(systemPhrase(407), tString::fromUInt(info.procs));
    out += heading(397);
    out += row(systemPhrase(408), fuses);
    out += row(systemPhrase(409), number(state.linkErrorRate) + "%");
    out += row(systemPhrase(600), linkRate);
    out += row(systemPhrase(410), proximitySensorName(state.proximitySensorType));
    out +=
        "</table></td><td>CPU:</br><canvas id=\"idCpuChart\" width=\"500\" height=\"100\"></canvas></br></br>"
        "RAM (<font color=\"#00FF00\">free</font> / <font color=\"#FF0000\">application</font>):</br>"
        "<canvas id=\"idRamChart\" width=\"500\" height=\"100\"></canvas></br></br>Power:</br>"
        "<canvas id=\"idPowerChart\" width=\"500\" height=\"100\"></canvas>";
    // The gyro chart and its readouts appear only for base revisions above 4.
    if (hw.baseRevision > 4)
        out +=
            "</br></br>Gyro:</br><canvas id=\"idGyroChart\" width=\"500\" height=\"100\"></canvas></br>"
            "ax: <span id=\"idAx\"></span>g | ay: <span id=\"idAy\"></span>g | az: <span id=\"idAz\"></span>g | "
            "gx: <span id=\"idGx\"></span>dps | gy: <span id=\"idGy\"></span>dps | gz: <span id=\"idGz\"></span>dps";
    out += "</td></tr></table>";
    return out;
}

tString pk_wp_system::epdcTable() const {
    // One header per cell of the rows, each over the value it names.
    static const char* const headers[] = {
        "port", "state", "available", "display<br/>update<br/>cntrl", "power<br/>mgmnt<br/>bus",
        "color<br/>engine", "osc<br/>cell<br/>force", "power<br/>save<br/>state", "SDRAM<br/>self<br/>refresh",
        "SDRAM<br/>cntrl", "SDRAM<br/>state", "power<br/>pin<br/>seq", "I2C", "SPI", "host<br/>iface",
        "memory<br/>access<br/>state", "display<br/>engine<br/>state", "PLL<br/>state"};
    tString head;
    for (const char* text : headers) head += H::th(text);
    tString out = H::h(systemPhrase(563), 2) + "<table border=\"1\" cellpadding=\"5\" cellspacing=\"0\">" + H::tr(head);
    // Ports 0 to 3 each get one row.
    for (uint8_t port = 0; port < 4; ++port) {
        // The state is zeroed before the call, so a port that does not answer shows "unknown" in
        // every status cell.
        tstEpdcState s{};
        bool busy = false;
        const bool answered = calls_.epdcState && calls_.epdcState(port, &s, &busy);
        // Both the "state" and "available" columns reflect only whether the call answered. The
        // busy flag is not shown.
        out += "<tr>" + H::td(tString::fromUInt(port)) + "<td>" + (answered ? "o.k." : "no info") + "</td><td>" +
               (answered ? "yes" : "no") + "</td>";
        out += idleBusy(s.displayUpdateController);
        out += idleBusy(s.powerManagementBus);
        out += idleBusy(s.colourEngine);
        out += statusCell(s.oscillatorForcedOn, {"allways active", "not allways active"});
        out += statusCell(s.powerSaveState, {"uninitialized", "run", "standby", "sleep"});
        out += statusCell(s.sdramSelfRefresh, {"self refresh", "no self refresh"});
        out += idleBusy(s.sdramController);
        out += statusCell(s.sdramInitialised, {"initialized", "not initialized"});
        out += statusCell(s.powerPinSequence, {"pwr on", "pwr off"});
        out += idleBusy(s.i2c);
        out += idleBusy(s.spi);
        out += idleBusy(s.hostInterface);
        out += idleBusy(s.hostMemoryAccess);
        out += idleBusy(s.displayEngine);
        out += statusCell(s.pllStable, {"stable", "not stable"});
        out += "</tr>";
    }
    return out + "</table>";
}
