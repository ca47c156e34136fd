/*
 * Checks the events status page and its options action against a fake journal. The page reads
 * events through fillJournal and per-type flags through selected, and the action writes flags back
 * through setSelected. These callbacks and saveConfig all reach the one namespace-level journal,
 * which SetUp resets for each test. The page keeps its sort choice from one call to the next, so
 * checkSorting must come before getPageContent for a given order to show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pk_lang.h"
#include "pk_wa_events_configEvents.h"
#include "pk_wp_events.h"
#include "protocol/pk_messageEvents.h"
#include "testsupport/temp_dir.h"

namespace {

// Stands in for the journal store. selected is indexed [type][level], so types 0 to 6 and levels 0
// to 2 fit: the form's types 1 to 6 plus type 0, which lies outside the form.
struct tFakeJournal {
    std::vector<pk_messageEvent> events;
    bool selected[7][3] = {};
    std::vector<tString> saves;
    int sortedBy = -2;
};
tFakeJournal journal;

// Copies every stored event into the response field by field, passing sub-events by address, and
// always reports success so the page builds its table.
bool fillJournal(pk_messageEventsRsp* out) {
    for (const pk_messageEvent& e : journal.events)
        out->addEvent(e.first, e.last, e.id, e.type, e.text, e.cat, &e.subEvents, e.occ, e.refImage);
    return true;
}
bool selected(uint16_t type, uint8_t level) { return journal.selected[type][level]; }
void setSelected(uint16_t type, uint8_t level, bool on) { journal.selected[type][level] = on; }

// Builds a one-occurrence event of type 2. For example, event(2, 300, 200, 2, text) first occurred
// at 300 and last at 200, in category 2.
pk_messageEvent event(uint32_t id, uint32_t first, uint32_t last, uint8_t cat, const tString& text) {
    pk_messageEvent e;
    e.id = id;
    e.first = first;
    e.last = last;
    e.cat = cat;
    e.type = 2;
    e.text = text;
    e.occ = 1;
    return e;
}

// The ids of the journal table's rows in order.
std::vector<tString> rowIds(const tString& content) {
    std::vector<tString> ids;
    // Skips the header row, then handles each row that opens with "<tr><td". The first strAfter
    // lands inside the second cell and the next one skips past it, so the text kept is the third
    // cell's. Each pass moves rest past one row opening, so the loop ends.
    tString rest = content.strAfter("<th>image</th></tr>");
    while (rest.contains("<tr><td")) {
        rest = rest.strAfter("<tr><td");
        ids.push_back(rest.strAfter("</td><td").strAfter("</td><td>").strBefor("</td>"));
    }
    return ids;
}

class EventsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is a global, so without this reset, events, flags and recorded saves would
        // leak from one test into the next.
        journal = tFakeJournal();
        methods.saveConfig = [](const char* reason) {
            journal.saves.push_back(reason);
            return true;
        };
    }
    // Members are built in declaration order, so lang, dir and methods exist before page takes the
    // address of methods and the work directory.
    pk_lang lang{PK_LANG_ENGLISH};
    testsupport::TempDir dir;
    tstPkGeneralMethods methods;
    pk_wp_events page{&methods, fillJournal, selected, dir.dir("work")};
};

TEST_F(EventsPage, SortLinksChooseTheJournalsCriteria) {
    struct Case {
        const char* query;
        int selection;
        int criterion;
    };
    // Each query leaves its choice for the next request; an unknown value keeps it.
    for (const Case& c : {Case{nullptr, 0, -1}, Case{"sort=firstOccurenceTop", 1, 0},
                          Case{"sort=firstOccurenceBottom", 2, 1}, Case{"sort=lastOccurenceTop", 3, 2},
                          Case{"sort=lastOccurenceBottom", 4, 3}, Case{"sort=idTop", 5, 2}, Case{"", 5, 2},
                          Case{"sort=idBottom", 6, 3}, Case{"sort=bogus", 6, 3}, Case{"other=1", 6, 3}}) {
        // The cases share one page and run in order, so an empty, unknown or unrelated query is
        // checked against the case before it. For example, "sort=bogus" after "sort=idBottom"
        // still reads 6 and criterion 3.
        page.checkSorting(c.query);
        EXPECT_EQ(page.sortSelection(), c.selection) << (c.query ? c.query : "(none)");
        // idTop maps to criterion 2, like lastOccurenceTop, and idBottom maps to 3, like
        // lastOccurenceBottom. With no choice at all the criterion is -1.
        EXPECT_EQ(pk_wp_events::criterion(page.sortSelection()), c.criterion);
    }
}

TEST_F(EventsPage, JournalRowsSortedEscapedWithSubEventsAndImages) {
    journal.events = {event(1, 100, 500, 0, "first"), event(2, 300, 200, 2, "<script>x</script>"),
                      event(3, 200, 300, 1, "third")};
    journal.events[2].subEvents = {"sub <one>", "sub two"};
    // Only event 2's image exists under work/events, stored as evtId<id>_<name>. Event 1's
    // gone.png has no file and must get no link.
    journal.events[1].refImage = "shot.png";
    journal.events[0].refImage = "gone.png";
    dir.dir("work/events");
    dir.file("work/events/evtId2_shot.png", "png");

    // First occurrences are 100, 300 and 200 for ids 1, 2 and 3. Top order puts the latest first
    // (300, 200, 100), hence 2, 3, 1.
    page.checkSorting("sort=firstOccurenceTop");
    tString content = page.getPageContent();
    EXPECT_EQ(rowIds(content), (std::vector<tString>{"2", "3", "1"}));
    // Bottom order by last occurrence is ascending: last values 200, 300 and 500 give ids 2, 3, 1
    // again.
    page.checkSorting("sort=lastOccurenceBottom");
    content = page.getPageContent();
    EXPECT_EQ(rowIds(content), (std::vector<tString>{"2", "3", "1"}));
    // idTop uses criterion 2, the same as lastOccurenceTop, so last occurrences 500, 300 and 200
    // give ids 1, 3, 2 rather than id order.
    page.checkSorting("sort=idTop");
    content = page.getPageContent();
    EXPECT_EQ(rowIds(content), (std::vector<tString>{"1", "3", "2"}));

    EXPECT_TRUE(content.contains("<td>&lt;script&gt;x&lt;/script&gt;</td>"));
    EXPECT_FALSE(content.contains("<script>x"));
    // The third row unfolds its sub-events with the buttons numbered 2 (its row).
    EXPECT_TRUE(content.contains("<button style=\"display:block\" id=\"idEvntBtnMax2\""));
    EXPECT_TRUE(content.contains("id=\"idEvntBtnMin2\""));
    EXPECT_TRUE(content.contains(
        "<ul id= \"idEvnt2\" style=\"display:none\"><li>sub &lt;one&gt;</li><li>sub two</li></ul>"));
    // Event 1 has no sub-events, so the first row gets no unfold button.
    EXPECT_EQ(content.find("idEvntBtnMax1"), tString::npos);
    EXPECT_TRUE(content.contains("window.open('/file/events/evtId2_shot.png', '', 'scrollbars=0, width=600, "
                                 "height=800');\">IMG</a>"));
    EXPECT_FALSE(content.contains("gone.png"));
    // Event 1 has category 0, and its row's first cell carries that category's colour.
    const tString errorColor = pk_messageEventsRsp::categoryColor(0);
    EXPECT_NE(content.find("<tr><td bgcolor=\"" + errorColor + "\">"), tString::npos);
}

TEST_F(EventsPage, ThirdEventsButtonsCarryNumberThree) {
    // There is no checkSorting call here, so rows keep the journal's order. Event 3 is the third
    // row and numbers its buttons 3.
    journal.events = {event(1, 1, 1, 2, "a"), event(2, 2, 2, 2, "b"), event(3, 3, 3, 2, "c")};
    journal.events[2].subEvents = {"s"};
    const tString content = page.getPageContent();
    for (const char* id : {"idEvntBtnMax3", "idEvntBtnMin3", "idEvnt3"}) EXPECT_TRUE(content.contains(id)) << id;
}

TEST_F(EventsPage, OptionsFormShowsTypesOneToSixWithTheirFlags) {
    // The boxes are named evntCfgT<type>C<level>, and only types 1 to 6 appear, with levels up to
    // 2.
    journal.selected[2][0] = true;
    const tString content = page.getPageContent();
    EXPECT_EQ(content.find("<h1>events</h1><h3>options</h3><form action=\"/event/configEvents.act\"><table bor"), 0u);
    EXPECT_TRUE(content.contains(
        "<tr><td>EPDC</td><td><input name=\"evntCfgT2C0\" type=\"checkbox\" checked=\"checked\"/></td>"));
    EXPECT_TRUE(content.contains("<input name=\"evntCfgT6C2\" type=\"checkbox\"/>"));
    EXPECT_FALSE(content.contains("evntCfgT0C"));
    EXPECT_FALSE(content.contains("evntCfgT7C"));
    EXPECT_TRUE(content.contains("&nbsp;<a href=\"/events.html?sort=idTop\">&uArr;</a>&nbsp;<a "
                                 "href=\"/events.html?sort=idBottom\">&dArr;</a>"));
    EXPECT_TRUE(content.contains("comm_action( 'clearEvents', {evtType: 'all' }"));
}

TEST_F(EventsPage, WithoutCallbacksOnlyTheHeading) {
    // With no journal callback, the page renders nothing beyond its heading.
    pk_wp_events bare(&methods, nullptr, selected, dir.path());
    EXPECT_EQ(bare.getPageContent(), "<h1>events</h1>");
}

TEST_F(EventsPage, ActionSetsEveryFlagFromTheTickedBoxesAndSaves) {
    // Every flag starts set so that the action clearing them shows.
    for (auto& type : journal.selected)
        for (bool& level : type) level = true;
    pk_wa_events_configEvents action(nullptr, &methods, setSelected);
    EXPECT_EQ(action.path(), "/event/configEvents.act");
    EXPECT_EQ(action.target(), "/events.html");
    // Only evntCfgT2C0 is ticked, so for types 1 to 6 every flag except [2][0] ends false, and
    // exactly one save is recorded.
    action.handleAction("evntCfgT2C0=on");
    for (unsigned t = 1; t <= 6; ++t)
        for (unsigned l = 0; l < 3; ++l) EXPECT_EQ(journal.selected[t][l], t == 2 && l == 0) << t << "/" << l;
    EXPECT_TRUE(journal.selected[0][0]);  // type 0 is not the form's
    EXPECT_EQ(journal.saves, std::vector<tString>{"events cfg"});
}

} // namespace
