// The line display's settings and the rows meant for it.  The driver
// (lcd/) is optional and the controller creates none, so rows end in a log
// line.
#include "core/cfg_values.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "facade.h"
#include "kt/tFile.h"
#include "tDpiData.h"

namespace {

// What the row writer answers for a sign without configuration.
constexpr int kSourceWithoutConfig = 3;

} // namespace

void pk_proxy::lcd_setDefaultDisplayText(const tString& text) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.lcd_setDefaultDisplayText(text); });
}

void pk_proxy::lcd_setScrollSpeed_ms(uint16_t ms) {
    reachVoid(&pk_proxy::config_, [&](pk_config& c) { c.lcd_setScrollSpeed_ms(ms); });
}

void pk_proxy::lcd_setKelosAddress(uint8_t address) {
    // stored turns true only when the lambda actually ran, so the configuration is saved only when
    // the setter was called.
    bool stored = false;
    reachVoid(&pk_proxy::config_, [&](pk_config& c) {
        c.lcd_setKelosAddress(address);
        stored = true;
    });
    if (stored) saveConfig("lcd set kelos address");
}

bool pk_proxy::lcd_writeRow(const tString& line, const tString& destination, const tString& extra,
                            const tString& time, int source) {
    const bool withExtra = get_globalBool(CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION);
    // When the configuration cannot be reached this reads kSourceWithoutConfig (3), which matches
    // neither caller: the scheduler passes 1 and refreshLcd passes 2.
    const int configured =
        reach(&pk_proxy::config_, kSourceWithoutConfig, [](pk_config& c) { return int(c.lcd_getSource()); });
    if (configured == source) {
        tString text = destination;
        // With destination "Hbf", extra "Gleis 2" and the footnote flag set, the logged text
        // becomes "Hbf - Gleis 2"; an empty extra or a cleared flag leaves the destination alone.
        if (!extra.empty() && withExtra) text += " - " + extra;
        dfi_ovra_log("prxy: write line to lcd ('%s', '%s', '%s')", line.c_str(), text.c_str(), time.c_str());
    } else {
        dfi_ovra_log("prxy: source does not match");
    }
    // Reached on every path, so the method always returns false whether or not the source matched.
    dfi_ovra_log("prxy: no lcd object available");
    return false;
}

bool pk_proxy::lcd_writeRowFromScheduler(const tString& line, const tString& destination, const tString& extra,
                                         const tString& time) {
    return lcd_writeRow(line, destination, extra, time, 1);
}

bool pk_proxy::refreshLcd(const tString& file) {
    // Only the file name is kept: the file is looked up in the work directory whatever directory
    // the argument names.
    const tString path = s_sWorkDirectory + file.fileName();
    if (file.fileName().empty() || !tFileInfo::exists(path.c_str())) {
        dfi_ovra_log("prxy: no meta file");
        return false;
    }
    tDpiData list;
    list.load(path);
    tDpiDeparture first;
    if (list.getFirstDeparture(first))
        return lcd_writeRow(first.getLine(), first.getDestination(), tString(), first.getTime(), 2);
    dfi_ovra_log("prxy: no data to write to LCD");
    // An empty row is still passed on with source 2 when the list holds no departure.
    return lcd_writeRow(tString(), tString(), tString(), tString(), 2);
}
