#include "tTafoXml.h"

#include "kt/tXML.h"

#include <gtest/gtest.h>

namespace {

const tString kData = OVRA_TEST_DATA;

class TafoTest : public ::testing::Test {
protected:
    // An ASSERT inside SetUp ends the test before its body when the fixture cannot be opened or
    // read.
    void SetUp() override {
        ASSERT_TRUE(xml_.openFile((kData + "/tafo_line62.xml").c_str()));
        ASSERT_TRUE(tafo_.readFromTafoXml(&xml_));
    }
    tXML xml_;
    tTafoXml tafo_;
};

// A one-plan document with one table per headline.
tString planWithHeadlines(const std::vector<tString>& headlines) {
    tString doc = "<AFP><Plan>";
    for (const auto& h : headlines) doc += "<AbfZeitTab><Tagesart><Zeile>" + h + "</Zeile></Tagesart></AbfZeitTab>";
    return doc + "</Plan></AFP>";
}

} // namespace

TEST_F(TafoTest, ReadsHeaderTextsOfTheSelectedPlan) {
    // The fixture has two Plan elements, and the getters answer empty until selectPlan is called.
    EXPECT_EQ(tafo_.getPlanCnt(), 2u);
    EXPECT_EQ(tafo_.getLineName(), "");  // nothing selected after reading
    tafo_.selectPlan(0);
    EXPECT_EQ(tafo_.getLineName(), "62");
    // getTafoNr returns the HptNr of the stop in the head block.
    EXPECT_EQ(tafo_.getTafoNr(), 4711);
    EXPECT_EQ(tafo_.getValidity(), "g\xC3\xBCltig ab 14. Dezember");
    EXPECT_EQ(tafo_.getConstructionWorkInfo(), "Umleitung wegen Bauarbeiten");
    EXPECT_EQ(tafo_.getDirection(), "Richtung L\xC3\xB6" "btau");
    EXPECT_EQ(tafo_.getDestination(), "L\xC3\xB6" "btau S\xC3\xBC" "d");
    EXPECT_EQ(tafo_.getStation(), "Hauptbahnhof");
    EXPECT_EQ(tafo_.getStationDescription(), "Steig 3");
    EXPECT_EQ(tafo_.getNotification(), "");

    // Ids 1 to 7 map to the header texts and their fixed descriptions; 0 and 8 are outside and
    // give empty strings. Id 3 keeps the leading space that getConstructionWorkInfo does not show.
    struct { unsigned id; const char* text; const char* description; } cases[] = {
        {1, "62", "Liniennummer"},
        {2, "g\xC3\xBCltig ab 14. Dezember", "G\xFCltigkeit"},
        {3, " Umleitung wegen Bauarbeiten", "Baustelleninformation"},
        {4, "Richtung L\xC3\xB6" "btau", "Richtungstext"},
        {5, "L\xC3\xB6" "btau S\xC3\xBC" "d", "Zielhaltestelle"},
        {6, "Steig 3", "Haltestellentext"},
        {7, "Hauptbahnhof", "Name der aktuellen Haltestlle"},
        {0, "", ""},
        {8, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tafo_.getTextById(c.id), c.text) << c.id;
        EXPECT_EQ(tTafoXml::getTextIdDescription(c.id), c.description) << c.id;
    }
}

// selectPlan(2) finds no plan, so plan 1 stays selected. Its Linie has no Nr, so the short name is
// used, and its HptNr is absent, giving 0.
TEST_F(TafoTest, SecondPlanFallsBackToLineShortNameAndSelectionStaysOnBadIndex) {
    tafo_.selectPlan(1);
    tafo_.selectPlan(2);  // does not exist: selection kept
    EXPECT_EQ(tafo_.getLineName(), "7N");
    EXPECT_EQ(tafo_.getTafoNr(), 0);
    EXPECT_EQ(tafo_.getDestination(), "Postplatz");
    EXPECT_EQ(tafo_.getValidity(), "");
    // An empty construction field comes back as a single space through getTextById.
    EXPECT_EQ(tafo_.getTextById(3), " ");
    EXPECT_EQ(tafo_.getStationListCnt(), 0u);
    EXPECT_EQ(tafo_.getFootnoteCnt(), 0u);
    // The plan's only table has the headline "Sonnabend" alone, so day 6 matches table 0 and
    // Sunday matches none.
    EXPECT_EQ(tafo_.getMatchingTimeTable(6), 0);  // "Sonnabend" alone is Saturday only
    EXPECT_EQ(tafo_.getMatchingTimeTable(7), -1);
}

// Positions follow the reader's mapping, with one station each for L_LESS, L_EQUAL, a plain stop
// and a NACH stop; index 4 is past the end.
TEST_F(TafoTest, ReadsStationsWithPositions) {
    tafo_.selectPlan(0);
    ASSERT_EQ(tafo_.getStationListCnt(), 4u);
    EXPECT_EQ(tafo_.getNameOfStationInList(2), "N\xC3\xBCrnberger Platz");
    EXPECT_EQ(tafo_.getMinuteOfStationInList(0), "-3");
    int positions[] = {1, 2, 3, 4};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(tafo_.getPositionOfStationInList(i), positions[i]) << i;
    EXPECT_EQ(tafo_.getNameOfStationInList(4), "");
    EXPECT_EQ(tafo_.getMinuteOfStationInList(4), "");
    EXPECT_EQ(tafo_.getPositionOfStationInList(4), 0);
}

// Three notes give four footnotes: the note with id 2 is split at its triple space into two
// entries that share id 2, letter "b" and picture. getFootnoteByFootnoteId(2) returns the first of
// them, and an unknown id gives empty text.
TEST_F(TafoTest, FootnotesAreSplitAtTripleSpacesAndSortedById) {
    tafo_.selectPlan(0);
    ASSERT_EQ(tafo_.getFootnoteCnt(), 4u);
    const char* texts[] = {"f\xC3\xA4hrt nicht am 24.12.", "Niederflurbus", "Fahrradmitnahme m\xC3\xB6glich", "Rufbus"};
    const char* letters[] = {"a", "b", "b", "c"};
    const char* pictures[] = {"", "rollstuhl.png", "rollstuhl.png", "telefon.png"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(tafo_.getFootnoteText(i), texts[i]) << i;
        EXPECT_EQ(tafo_.getFootnoteIndexStr(i), letters[i]) << i;
        EXPECT_EQ(tafo_.getFootnotePictureName(i), pictures[i]) << i;
    }
    EXPECT_EQ(tafo_.getFootnoteByFootnoteId(2), "Niederflurbus");
    EXPECT_EQ(tafo_.getFootnoteByFootnoteId(9), "");
    EXPECT_EQ(tafo_.getFootnoteText(4), "");
    EXPECT_EQ(tafo_.getFootnoteIndexStr(4), "");
}

// Table 0 covers Monday to Friday, table 1 Saturday and table 2 Sunday; days 0 and 8 match none.
TEST_F(TafoTest, TablesHaveDaysRowsAndSharedMinuteSets) {
    tafo_.selectPlan(0);
    ASSERT_EQ(tafo_.getTimeTableCnt(), 3u);
    // The headline is read without UTF-8 conversion, so its single-byte umlaut passes through
    // unchanged.
    EXPECT_EQ(tafo_.getTimeTableHeadline(2), "Sonntag (Fr\xFChverkehr)");  // ISO-8859-1
    EXPECT_EQ(tafo_.getMinuteText(), "Minuten (ungef\xE4hr)");
    EXPECT_EQ(tafo_.getHourText(), "Stunde");
    int expectTable[] = {-1, 0, 0, 0, 0, 0, 1, 2, -1};
    for (int day = 0; day <= 8; ++day) EXPECT_EQ(tafo_.getMatchingTimeTable(day), expectTable[day]) << day;

    // Rows without Takt 1 are skipped.
    ASSERT_EQ(tafo_.getTimeTableDepartureCount(0), 4u);
    // Row 0 spans hours 5 to 7 through its Text attribute. Row 22 has three minutes, which
    // getTimeTableMaxMinuteCount then reports.
    struct { int from, to; unsigned minutes; } rows[] = {{5, 7, 2}, {14, 14, 2}, {15, 15, 2}, {22, 22, 3}};
    for (unsigned r = 0; r < 4; ++r) {
        EXPECT_EQ(tafo_.getTimeTableDepartureHourFrom(0, r), rows[r].from) << r;
        EXPECT_EQ(tafo_.getTimeTableDepartureHourTo(0, r), rows[r].to) << r;
        EXPECT_EQ(tafo_.getTimeTableDepartureMinuteCount(0, r), rows[r].minutes) << r;
    }
    // Minutes stay in file order, 35 before 20. The second carries references 1 and 2, written as
    // the letters "ab".
    EXPECT_EQ(tafo_.getTimeTableDepartureMinute(0, 1, 0), 35);
    EXPECT_EQ(tafo_.getTimeTableDepartureMinute(0, 1, 1), 20);
    EXPECT_EQ(tafo_.getTimeTableDepartureFootnotes(0, 1, 1), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(tafo_.getTimeTableDepartureMinuteIndexes(0, 1, 1), "ab");
    EXPECT_EQ(tafo_.getTimeTableDepartureMinuteIndexes(0, 1, 0), "");
    EXPECT_EQ(tafo_.getTimeTableMaxMinuteCount(), 3u);

    // Rows 5-7 and 15 carry the same minutes: one stored set.
    const auto& data = tafo_.data();
    ASSERT_NE(data.getMinuteSet(0, 0), nullptr);
    EXPECT_EQ(data.getMinuteSet(0, 0), data.getMinuteSet(0, 2));
    EXPECT_NE(data.getMinuteSet(0, 0), data.getMinuteSet(0, 1));
    // Eight sets across both plans, each with its own position as id.
    EXPECT_EQ(data.minuteSets.size(), 8u);
    for (size_t i = 0; i < data.minuteSets.size(); ++i) EXPECT_EQ(data.minuteSets[i].id, static_cast<int>(i));

    // Indexes that do not exist answer 0 or empty.
    EXPECT_EQ(tafo_.getTimeTableDepartureCount(3), 0u);
    EXPECT_EQ(tafo_.getTimeTableDepartureHourFrom(0, 4), 0);
    EXPECT_EQ(tafo_.getTimeTableDepartureMinuteCount(0, 4), 0u);
    EXPECT_EQ(tafo_.getTimeTableDepartureMinute(0, 0, 2), 0);
    EXPECT_TRUE(tafo_.getTimeTableDepartureFootnotes(5, 0, 0).empty());
    EXPECT_EQ(tafo_.getTimeTableHeadline(3), "");
}

TEST(TafoMinuteSets, EqualSetsAreStoredOnceAlsoAfterTheListChanged) {
    // Builds a set from (minute, reference list) pairs in the given order.
    auto setOf = [](std::vector<std::pair<int, std::vector<unsigned>>> minutes) {
        tTafoXmlData::tstMinuteSet set;
        for (auto& m : minutes) {
            tTafoXmlData::tstMinute minute;
            minute.minute = m.first;
            minute.footnoteRefs = m.second;
            set.minutes.push_back(minute);
        }
        return set;
    };
    const auto a = setOf({{5, {}}, {35, {1}}});
    const auto b = setOf({{5, {}}, {35, {2}}});
    const auto c = setOf({{5, {1}}, {35, {}}});  // a's reference on the other minute
    const auto d = setOf({{5, {}}, {35, {1, 2}}});
    tTafoXmlData data;
    auto add = [&data](tTafoXmlData::tstMinuteSet set) { return data.addMinuteSet(set); };
    // Equality covers each minute value together with its reference list, position by position, so
    // a, b, c and d are all distinct.
    EXPECT_EQ(add(a), 0);
    EXPECT_EQ(add(b), 1);
    EXPECT_EQ(add(c), 2);
    EXPECT_EQ(add(d), 3);
    // Repeating a or c returns its first id instead of adding another set.
    EXPECT_EQ(add(a), 0);
    EXPECT_EQ(add(c), 2);
    // An empty set is stored like any other and is found again on the second call.
    EXPECT_EQ(add(setOf({})), 4);
    EXPECT_EQ(add(setOf({})), 4);
    EXPECT_EQ(data.minuteSets.size(), 5u);

    // Sets removed or stored directly are seen by the next addition.
    data.minuteSets.clear();
    // Once the list is cleared, ids start again at 0.
    EXPECT_EQ(add(b), 0);
    EXPECT_EQ(add(a), 1);
    auto stored = d;
    stored.id = 7;
    data.minuteSets.push_back(stored);
    // The match reports the stored set's own id field, 7, not its position 2.
    EXPECT_EQ(add(d), 7);
    EXPECT_EQ(add(b), 0);
    EXPECT_EQ(data.minuteSets.size(), 3u);
}

// Each listing line ends in "\r". A row names its minute set and hour range, and a minute set
// lists each minute with its references as f-prefixed ids.
TEST_F(TafoTest, DebugListingNamesRowsAndSets) {
    tString listing = tafo_.sPrintDebug();
    EXPECT_NE(listing.find("HourSet (minSetId: 0): start: 5; stop: 7\r"), std::string::npos);
    EXPECT_NE(listing.find("minuteset (id: 1):  35() 20(f1,f2,)\r"), std::string::npos);
}

// Names match regardless of case. The range runs from the first name in table order to the last,
// so the order of days in the headline does not matter. "Sonn- und Feiertage" and "täglich" hold
// no full day name and match no day.
TEST(TafoDays, HeadlinesGiveDayRanges) {
    struct { const char* headline; int first, last; } cases[] = {
        {"Montag - Freitag", 1, 5},
        {"Freitag und Montag", 1, 5},
        {"MONTAG bis SAMSTAG", 1, 6},
        {"Samstag", 6, 6},
        {"Sonnabend", 6, 6},
        {"Samstag, Sonntag", 6, 7},
        {"Sonntag", 7, 7},
        {"Sonn- und Feiertage", -1, -1},
        {"t\xC3\xA4glich", -1, -1},
    };
    for (const auto& c : cases) {
        tXML xml;
        ASSERT_TRUE(xml.parseText(planWithHeadlines({c.headline})));
        tTafoXml tafo;
        ASSERT_TRUE(tafo.readFromTafoXml(&xml));
        tafo.selectPlan(0);
        for (int day = 1; day <= 7; ++day) {
            // A day is expected in table 0 exactly when it lies between first and last.
            bool expect = c.first != -1 && day >= c.first && day <= c.last;
            EXPECT_EQ(tafo.getMatchingTimeTable(day), expect ? 0 : -1) << c.headline << " day " << day;
        }
    }
}

// Saturday matches both tables and the earlier one, 0, is chosen; Tuesday fits only table 1.
TEST(TafoDays, FirstMatchingTableWins) {
    tXML xml;
    ASSERT_TRUE(xml.parseText(planWithHeadlines({"Samstag", "Montag - Sonntag"})));
    tTafoXml tafo;
    tafo.readFromTafoXml(&xml);
    tafo.selectPlan(0);
    EXPECT_EQ(tafo.getMatchingTimeTable(6), 0);
    EXPECT_EQ(tafo.getMatchingTimeTable(2), 1);
}

// A null document, or a tXML that never opened a file, is refused before any plan is read.
TEST(TafoRead, RefusesMissingDocumentsAndQuotedReferences) {
    tTafoXml tafo;
    EXPECT_FALSE(tafo.readFromTafoXml(nullptr));
    tXML empty;
    EXPECT_FALSE(tafo.readFromTafoXml(&empty));
    EXPECT_EQ(tafo.getPlanCnt(), 0u);

    tXML xml;
    // Both references contain a quote that would end the query's literal, so the reader must not
    // resolve them. Line name and validity therefore stay empty even though a Linie with Nr 99
    // exists.
    ASSERT_TRUE(xml.parseText("<AFP><Plan>"
                              "<PlanFeld Pidnr='1'><Objekt oref=\"x' or '1'='1\"/></PlanFeld>"
                              "<PlanFeld Pidnr='2'><Objekt oref=\"y' or '1'='1\"/></PlanFeld>"
                              "<Linie idnr='L'><Nr>99</Nr></Linie><T idnr='z'>secret</T>"
                              "</Plan></AFP>"));
    ASSERT_TRUE(tafo.readFromTafoXml(&xml));
    tafo.selectPlan(0);
    EXPECT_EQ(tafo.getLineName(), "");
    EXPECT_EQ(tafo.getValidity(), "");
}
