// The line LCD section of the configuration page and "/config/lcd.act":
// shown and taken only on a board that carries the LCD, except the source
// and the footnote option, which every submit sets.
#include <gtest/gtest.h>

#include "config_test_device.h"
#include "core/cfg_values.h"
#include "webconfig/pk_wa_configDevice.h"
#include "webconfig/pk_wp_config.h"

namespace {

using cfgtest::device;
using cfgtest::has;

// Shared board state that the fake LCD calls read and write. SetUp resets it, so every test starts
// with the LCD present and the stored text set there.
struct tLcdBoard {
    // lcdActive returns this flag. Setting it to false hides the section, and the action then
    // takes only the source and the footnote option.
    bool lcd = true;  // the board record's LCD
    // The settings that lcdGet hands out and that the lcdSet* calls write back, so tests check the
    // stored result here.
    webconfig::tLcdSettings stored;
};
tLcdBoard board;

// Starts from fakeCalls and points the LCD hooks at board. Only the address setter records a save
// entry, so device.saves shows whether the address was written and in what order relative to the
// action's "lcd cfg" save.
webconfig::tConfigPageCalls lcdCalls() {
    webconfig::tConfigPageCalls c = cfgtest::fakeCalls();
    c.lcdActive = [] { return board.lcd; };
    c.lcdGet = [](webconfig::tLcdSettings* out) {
        *out = board.stored;
        // The read never fails here, so every test reaches the action's own range checks.
        return true;
    };
    c.lcdSetKelosAddress = [](uint8_t address) {
        board.stored.kelosAddress = address;
        device.saves.push_back("lcd set kelos address");
    };
    c.lcdSetDefaultText = [](const tString& text) { board.stored.defaultText = text; };
    c.lcdSetScrollSpeed = [](uint16_t ms) { board.stored.scrollSpeed_ms = ms; };
    c.lcdSetSource = [](int source) { board.stored.source = source; };
    return c;
}

class LcdSection : public ::testing::Test {
protected:
    // Resets both globals before each test. A reseller with all rights sees the section, and the
    // known default text lets tests tell a kept text from a replaced one.
    void SetUp() override {
        device = cfgtest::tFakeDevice();
        board = tLcdBoard();
        board.stored.defaultText = "Bitte Aushang beachten";
        device.role = roleReseller;
        device.rights = rightAll;
    }
    tString content() { return page.pageContent(page.viewerOf(nullptr)); }
    void submit(const char* query) {
        // A fresh action per submit, so only device and board carry over between submits.
        pk_wa_configChangeLcd action(nullptr, &cfgtest::fakeMethods(), lcdCalls());
        action.handleAction(query);
    }

    // Built once per test. Its calls read board at call time, so changes made after construction
    // still show up on the page.
    pk_wp_config page{nullptr, &cfgtest::fakeMethods(), lcdCalls()};
};

// Each case sets the role and the LCD flag. The list entry and its link must appear or vanish
// together, and only the reseller and roleLu roles with the LCD see them.
TEST_F(LcdSection, ShownWithItsLinkOnlyToResellersOnABoardWithTheLcd) {
    struct Case {
        const char* who;
        uint32_t role;
        bool lcd;
        bool shown;
    };
    for (const Case& c : {Case{"reseller, LCD", roleReseller, true, true},
                          Case{"maker service, LCD", roleLu, true, true},
                          Case{"reseller, no LCD", roleReseller, false, false},
                          Case{"administrator, LCD", roleAdmin, true, false}}) {
        device.role = c.role;
        board.lcd = c.lcd;
        const tString page = content();
        EXPECT_EQ(has(page, "<li id=\"navididAncLcd\""), c.shown) << c.who;
        EXPECT_EQ(has(page, "href=\"#navididAncLcd\""), c.shown) << c.who;
    }
}

TEST_F(LcdSection, ShowsTheStoredSettingsWithTheSourceChecked) {
    // Fields in order: address 12, text, scroll speed 45, source 1. The text holds quotes, angle
    // brackets and an ISO-8859-1 ä (\xe4).
    board.stored = {12, "Linie \"5\" <heute> f\xe4llt aus", 45, 1};  // the store's ISO-8859-1
    device.globalBools[CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION] = true;
    // Cuts the page from the LCD list item to the end of its form, so matches from other sections
    // do not count.
    const tString page = content().strAfter("<li id=\"navididAncLcd\"").strBefor("</form>");
    EXPECT_TRUE(has(page, "<form action=\"/config/lcd.act\" accept-charset=\"UTF-8\">"));
    EXPECT_TRUE(has(page, "name=\"cfgLcdKelosAddr\""));
    EXPECT_TRUE(has(page, "value=\"12\""));
    // The stored text cannot end its attribute.
    EXPECT_TRUE(has(page, "Linie &quot;5&quot; &lt;heute&gt; f\xc3\xa4llt aus"));
    EXPECT_FALSE(has(page, "<heute>"));
    EXPECT_TRUE(has(page, "value=\"45\""));
    // Counts the checked radios among sources 0 to 2. Exactly one must be checked, and it must be
    // source 1.
    int checked = 0;
    for (const char* source : {"0", "1", "2"}) {
        // Takes the text of that value's radio tag up to its closing '>'.
        const tString radio = page.strAfter((tString("value=\"") + source + "\" type=\"radio\"").c_str()).strBefor(">");
        if (has(radio, "checked")) {
            ++checked;
            EXPECT_STREQ(source, "1");
        }
    }
    EXPECT_EQ(checked, 1);
    // The footnote checkbox follows the global bool, not board.stored.
    EXPECT_TRUE(has(page.strAfter("name=\"showFootnoteDescription\"").strBefor(">"), "checked"));
}

TEST_F(LcdSection, SubmitStoresEverySettingAndSavesTwice) {
    // The text arrives percent-encoded in UTF-8, where %C3%A4 is ä.
    submit("cfgLcdKelosAddr=9&cfgLcdDefaultText=Linie+5+f%C3%A4llt+aus&cfgLcdScrollSpeed_ms=50&lcdSource=2"
           "&showFootnoteDescription=on");
    EXPECT_EQ(board.stored.kelosAddress, 9);
    EXPECT_EQ(board.stored.defaultText, "Linie 5 f\xe4llt aus");  // '+' is a blank; ISO-8859-1 in the store
    EXPECT_EQ(board.stored.scrollSpeed_ms, 50);
    EXPECT_EQ(board.stored.source, 2);
    EXPECT_TRUE(device.globalBools[CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION]);
    // The address setter's entry comes first, then the action's own "lcd cfg" save.
    EXPECT_EQ(device.saves, (tStringList{"lcd set kelos address", "lcd cfg"}));
    // A fully accepted submit leaves no footer message.
    EXPECT_TRUE(device.footer.empty());

    // An unticked box is not sent and clears the option.
    submit("lcdSource=0");
    EXPECT_FALSE(device.globalBools[CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION]);
    EXPECT_EQ(board.stored.source, 0);
    EXPECT_EQ(board.stored.kelosAddress, 9);  // a missing field keeps its value
}

// With no LCD, the address, text and speed in the query are ignored. The address setter never
// runs, so the only save entry is "lcd cfg".
TEST_F(LcdSection, WithoutTheLcdOnlySourceAndFootnoteAreTaken) {
    board.lcd = false;
    const webconfig::tLcdSettings before = board.stored;
    submit("cfgLcdKelosAddr=9&cfgLcdDefaultText=neu&cfgLcdScrollSpeed_ms=50&lcdSource=1&showFootnoteDescription=on");
    EXPECT_EQ(board.stored.kelosAddress, before.kelosAddress);
    EXPECT_EQ(board.stored.defaultText, before.defaultText);
    EXPECT_EQ(board.stored.scrollSpeed_ms, before.scrollSpeed_ms);
    EXPECT_EQ(board.stored.source, 1);
    EXPECT_TRUE(device.globalBools[CFG_BOOL_SHOW_FOOTNOTE_DESCRIPTION]);
    EXPECT_EQ(device.saves, tStringList{"lcd cfg"});
}

TEST_F(LcdSection, ValuesOutsideTheirRangeKeepTheStoredOnes) {
    struct Case {
        const char* query;
        int address;
        const char* text;
        int speed;
        int source;
    };
    // Seventy-one ASCII characters, one more than the accepted seventy.
    const tString tooLong = tString(71, 'x');
    // Seventy ü characters in percent-encoded UTF-8, which is two bytes each. They are accepted,
    // so the limit counts characters, not bytes, and each one is stored as a single ISO-8859-1
    // byte, \xfc.
    const tString umlauts = [] {
        tString t;
        for (int i = 0; i < 70; ++i) t += "%C3%BC";
        return t;
    }();
    const tString umlautsStored = [] {
        tString t;
        for (int i = 0; i < 70; ++i) t += "\xfc";
        return t;
    }();
    const tString seventy = "cfgLcdDefaultText=" + umlauts;
    const tString seventyOne = "cfgLcdDefaultText=" + tooLong;
    // Each case sends one field. Out-of-range, multi-line, unencodable or malformed values leave
    // the starting values {8, "old", 30, 0} in place.
    const Case cases[] = {
        {"cfgLcdKelosAddr=300", 44, "old", 30, 0},  // the bus carries one byte
        {"cfgLcdKelosAddr=0", 8, "old", 30, 0},
        {"cfgLcdKelosAddr=256", 8, "old", 30, 0},
        {"cfgLcdKelosAddr=x", 8, "old", 30, 0},
        {seventy.c_str(), 8, umlautsStored.c_str(), 30, 0},  // seventy characters
        {seventyOne.c_str(), 8, "old", 30, 0},
        {"cfgLcdDefaultText=zwei%0AZeilen", 8, "old", 30, 0},
        {"cfgLcdDefaultText=5%E2%82%AC", 8, "old", 30, 0},  // the LCD has no euro sign
        {"cfgLcdDefaultText=f%C3", 8, "old", 30, 0},         // no UTF-8
        {"cfgLcdScrollSpeed_ms=70000", 8, "old", 30, 0},
        {"cfgLcdScrollSpeed_ms=-1", 8, "old", 30, 0},
        {"lcdSource=3", 8, "old", 30, 0},
        {"lcdSource=-1", 8, "old", 30, 0},
    };
    for (const Case& c : cases) {
        // The reset keeps one case's result from feeding the next. Clearing the footer lets each
        // case's message be checked on its own.
        board.stored = {8, "old", 30, 0};
        device.footer.clear();
        submit(c.query);
        EXPECT_EQ(board.stored.kelosAddress, c.address) << c.query;
        EXPECT_EQ(board.stored.defaultText, c.text) << c.query;
        EXPECT_EQ(board.stored.scrollSpeed_ms, c.speed) << c.query;
        EXPECT_EQ(board.stored.source, c.source) << c.query;
        // A case counts as taken when the address or the text moved off the start values. A taken
        // case must leave no footer message, and a refused one must leave one.
        const bool taken = c.address != 8 || tString(c.text) != "old";
        EXPECT_EQ(device.footer.empty(), taken) << c.query;
    }
}

// rightConfig allows the action and rightImages does not. A null or empty query stores nothing and
// saves nothing.
TEST_F(LcdSection, ActionNeedsTheConfigurationRightAndAQuery) {
    const int config = cfgtest::addAccount("config", roleReseller, rightConfig);
    const int images = cfgtest::addAccount("images", roleReseller, rightImages);
    pk_wa_configChangeLcd action(nullptr, &cfgtest::fakeMethods(), lcdCalls());
    EXPECT_TRUE(action.allowedFor(config));
    EXPECT_FALSE(action.allowedFor(images));
    submit(nullptr);
    submit("");
    EXPECT_TRUE(device.saves.empty());
}

} // namespace
