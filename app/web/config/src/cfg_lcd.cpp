// The line LCD section and its action "/config/lcd.act": the LCD is a
// station-bus member of its own that shows a default text, the scheduled
// departures or the central server's real-time text.
#include "core/cfg_values.h"
#include "core/pk_lang.h"
#include "form_values.h"
#include "kt/tXML.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"
#include "webcore/pk_web_htmlHelper.h"

using H = pk_web_htmlHelper;
using namespace webconfig;

namespace {

constexpr int64_t kLastSource = 2;  // real time from the central server

tString sourceCell(tePkLangPhrase label, int source, int stored, int rowspan = 0) {
    return H::td(pk_lang::get(label) + "<br/>" + H::inputRadio("lcdSource", tString::fromInt(source), source == stored),
                 0, rowspan);
}

// The store keeps the text in ISO-8859-1, one byte for each character the
// LCD shows; the form sends UTF-8.  A character the LCD cannot show, or a
// control character, refuses the text.
bool lcdText(const tString& utf8, tString* latin1) {
    const tString text = kt::utf8ToLatin1(utf8);
    if (kt::latin1ToUtf8(text) != utf8 || text.size() > pk_wa_configChangeLcd::kMaxTextLength) return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0)) return false;
    }
    *latin1 = text;
    return true;
}

} // namespace

tString pk_wp_config::getLcdOptions(const tCfgViewer& viewer) const {
    if (!viewer.lcdActive) return tString();
    tLcdSettings lcd;
    if (!calls_.lcdGet || !calls_.lcdGet(&lcd)) lcd = tLcdSettings();
    const bool footnote =
        methods_->get_globalBool && methods_->get_globalBool(CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION);

    tString t = "<form action=\"/config/lcd.act\" accept-charset=\"UTF-8\"><table border=\"1\" cellpadding=\"3\" "
                "cellspacing=\"3\">";
    t += H::tr(H::th(pk_lang::get(516)) + H::th(pk_lang::get(517), 2));
    t += H::tr(sourceCell(264, 0, lcd.source, 3) + H::td(pk_lang::get(267) + ":") +
               H::td(H::inputTextInt("cfgLcdKelosAddr", lcd.kelosAddress, 2, 2)));
    t += H::tr(H::td(pk_lang::get(268) + ":") +
               H::td(H::inputText("cfgLcdDefaultText", kt::latin1ToUtf8(lcd.defaultText), 30,
                                  static_cast<int>(pk_wa_configChangeLcd::kMaxTextLength))));
    t += H::tr(H::td(pk_lang::get(269) + ":") +
               H::td(H::inputTextInt("cfgLcdScrollSpeed_ms", lcd.scrollSpeed_ms, 3, 3)));
    t += H::tr(sourceCell(265, 1, lcd.source) + H::td(pk_lang::get(271) + ":") +
               H::td(H::inputCheckBox("showFootnoteDescription", footnote)));
    t += H::tr(sourceCell(521, 2, lcd.source));
    t += H::tr(H::td(H::submitDefault(), 2));
    t += "</table></form><br>";
    return section("idAncLcd", 262, t);
}

void pk_wa_configChangeLcd::handle(const tWebQuery& q) {
    tStringList refused;
    if (calls_.lcdActive && calls_.lcdActive()) {
        if (q.valuePresent("cfgLcdKelosAddr")) {
            uint8_t address = 0;
            if (formBusAddress(q, "cfgLcdKelosAddr", &address) && calls_.lcdSetKelosAddress)
                calls_.lcdSetKelosAddress(address);
            else
                refused.push_back("address");
        }
        // The query's decoding already turned the form's '+' into blanks.
        if (q.valuePresent("cfgLcdDefaultText")) {
            tString text;
            if (lcdText(q.value("cfgLcdDefaultText"), &text) && calls_.lcdSetDefaultText)
                calls_.lcdSetDefaultText(text);
            else
                refused.push_back("text");
        }
        if (q.valuePresent("cfgLcdScrollSpeed_ms")) {
            int64_t ms = 0;
            if (formInt(q, "cfgLcdScrollSpeed_ms", 0, 0xffff, &ms) && calls_.lcdSetScrollSpeed)
                calls_.lcdSetScrollSpeed(static_cast<uint16_t>(ms));
            else
                refused.push_back("scroll speed");
        }
    }
    if (q.valuePresent("lcdSource")) {
        int64_t source = 0;
        if (formInt(q, "lcdSource", 0, kLastSource, &source) && calls_.lcdSetSource)
            calls_.lcdSetSource(static_cast<int>(source));
        else
            refused.push_back("source");
    }
    if (methods_->set_globalBool)
        methods_->set_globalBool(CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION, q.checkboxChecked("showFootnoteDescription"));
    save("lcd cfg");
    if (!refused.empty()) footer("lcd settings refused: " + refused.join(", "));
}
