// The schedule page on a fake scheduler: the local schedules' forms and
// the central schedules' table.
#include <gtest/gtest.h>

#include "core/pk_lang.h"
#include "pk_wp_schedule.h"
#include "schedule_fake.h"

using schedtest::entry;
using schedtest::fake;
using webstatus::tScheduleEntryRecord;

namespace {

// Each test starts from a default-constructed tFake, because fake is one global shared by every
// test. Without this reset, one test's schedules, images, present files and recorded changes would
// leak into the next test.
class SchedulePage : public ::testing::Test {
protected:
    void SetUp() override { fake = schedtest::tFake(); }

    // Builds a new page from the fake's methods and calls on every call, so fake changes made
    // after an earlier render show up. getPageContent fills a list of pieces, and they are joined
    // in order into one string for substring checks.
    tString content() const {
        const pk_wp_schedule page(&schedtest::methods(), schedtest::calls());
        tStringList pieces;
        page.getPageContent(pieces);
        tString all;
        for (const tString& p : pieces) all += p;
        return all;
    }

    // The entry form of the only entry: from its opening to its image cell.
    tString onlyEntryForm() const {
        const tString page = content();
        const size_t begin = page.find("<form action=\"/sched/change.act\"");
        const size_t end = page.find("/sched/entryRemove.act", begin);
        // Starts at the first change form and stops at the first entryRemove link after it. If
        // either is missing, the result is empty, so every check on it fails instead of matching
        // text elsewhere on the page.
        return begin == tString::npos || end == tString::npos ? tString() : page.substr(begin, end - begin);
    }
};

bool hasPiece(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

// Only the opening of the input, with no closing bracket. box("monday", true) therefore matches
// the checked box whatever attributes follow.
tString box(const char* day, bool checked) {
    return tString("<input name=\"") + day + "\" type=\"checkbox\"" + (checked ? " checked" : "");
}

TEST_F(SchedulePage, TheCurrentScheduleIsSelectedAndNamesShowWithoutTxt) {
    fake.local = {{"Planung_1.txt", {}}, {"Planung_2.txt", {}}};
    fake.current = "Planung_2.txt";
    const tString page = content();
    EXPECT_TRUE(hasPiece(page, "<option>Planung_1.txt</option>\r\n<option selected>Planung_2.txt</option>"));
    EXPECT_TRUE(hasPiece(page, "<input name=\"name\" value=\"Planung_1\" type=\"text\"/>.txt"));
    EXPECT_TRUE(hasPiece(page, "<input name=\"name\" value=\"Planung_2\" type=\"text\"/>.txt"));
    EXPECT_TRUE(hasPiece(page, "<input name=\"id\" type=\"hidden\" value=\"2\"/><input id=\"idSchedName2\""));
    EXPECT_TRUE(hasPiece(page, "<form action=\"/sched/remove.act\" accept-charset=\"utf-8\"><input name=\"idSched\" "
                          "type=\"hidden\" value=\"2\"/>"));
    EXPECT_TRUE(hasPiece(page, "<form action=\"/upload/sched.act\" method=\"post\" enctype=\"multipart/form-data\">"));
    EXPECT_TRUE(hasPiece(page, "comm_action( 'addNewSchedule',{sched:'new'}"));
}

TEST_F(SchedulePage, EachKindTicksItsRadioAndAWeeklyEntryItsDays) {
    struct Case {
        tScheduleEntryRecord::Kind kind;
        const char* checked;
    };
    for (const Case& c : {Case{tScheduleEntryRecord::DATE, "date"}, Case{tScheduleEntryRecord::DAILY, "dayly"},
                          Case{tScheduleEntryRecord::WEEKLY, "weekly"}}) {
        // Weekdays 65 has bits 0 and 6 set. The day loop below renders again after the kind loop,
        // so it sees the WEEKLY entry from the last case and expects only the first and last day
        // boxes ticked.
        fake.local = {{"Planung_1.txt", {entry(c.kind, 0, "", 65)}}};
        const tString form = onlyEntryForm();
        for (const char* value : {"date", "weekly", "dayly"}) {
            const tString radio = tString("name=\"selSchedExec\" value=\"") + value + "\"";
            // All three radios must appear. Only the one for the case's kind carries checked; the
            // others close right after their value.
            EXPECT_TRUE(hasPiece(form, radio + (value == tString(c.checked) ? " checked=\"checked\">" : ">")))
                << c.checked << " " << value;
        }
    }
    const char* const days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (unsigned d = 0; d < 7; ++d)
        EXPECT_TRUE(hasPiece(onlyEntryForm(), box(days[d], d == 0 || d == 6))) << days[d];
}

TEST_F(SchedulePage, AnEntryFormCarriesItsNumbersDateTimeAndDisplay) {
    fake.local = {{"a.txt", {}}, {"b.txt", {entry(tScheduleEntryRecord::DATE, 7 * 3600 + 3 * 60)}}};
    // The entry is the first of the second schedule, so the form carries idSched 2 and idEntry 1;
    // both count from one. logicalDisplay 1 must come out as the selected option with value 1.
    fake.local[1].entries[0].logicalDisplay = 1;
    const tString form = onlyEntryForm();
    EXPECT_TRUE(hasPiece(form, "<input name=\"idSched\" type=\"hidden\" value=\"2\"/><input name=\"idEntry\" "
                          "type=\"hidden\" value=\"1\"/>"));
    EXPECT_TRUE(hasPiece(form, "<option selected=\"selected\">14</option>")) << form;
    EXPECT_TRUE(hasPiece(form, "<option selected=\"selected\">12</option>"));
    EXPECT_TRUE(hasPiece(form, "name=\"cfgDateSchedYear\" type=\"text\" value=\"2026\""));
    EXPECT_TRUE(hasPiece(form, "<option value=\"7\" selected=\"selected\">07</option>"));
    EXPECT_TRUE(hasPiece(form, "<option value=\"0\" selected=\"selected\">00</option>")) << "07:03 shows as 07:00";
    EXPECT_TRUE(hasPiece(form, "<option value=\"1\" selected=\"selected\">second frame</option>")) << form;
    // content() renders the whole page again, so this looks for schedule 2's add-entry form
    // outside the single entry form.
    EXPECT_TRUE(hasPiece(content(), "<form action=\"/sched/addEntryNew.act\" accept-charset=\"utf-8\"><input "
                               "name=\"idSched\" type=\"hidden\" value=\"2\"/>"));
}

TEST_F(SchedulePage, NamesFromFilesAreEscapedWhereTheyLand) {
    fake.local = {{"<b>x</b>&.txt", {entry(tScheduleEntryRecord::DAILY, 0, "<i>gone</i>.png"),
                                     entry(tScheduleEntryRecord::DAILY, 0, "it's.png")}}};
    fake.current = "<b>x</b>&.txt";
    // Only it's.png is present. The missing entry's cell therefore shows its escaped name followed
    // by language phrase 113 in brackets.
    fake.present = {"it's.png"};
    fake.images = {"/work/<script>.png", "/work/it's.png"};
    const tString page = content();
    EXPECT_FALSE(hasPiece(page, "<b>x</b>"));
    EXPECT_FALSE(hasPiece(page, "<i>gone</i>"));
    EXPECT_FALSE(hasPiece(page, "<script>"));
    EXPECT_TRUE(hasPiece(page, "<option selected>&lt;b&gt;x&lt;/b&gt;&amp;.txt</option>"));
    EXPECT_TRUE(hasPiece(page, "value=\"&lt;b&gt;x&lt;/b&gt;&amp;\""));
    EXPECT_TRUE(hasPiece(page, "<td>&lt;i&gt;gone&lt;/i&gt;.png (" + pk_lang::get(static_cast<tePkLangPhrase>(113)) +
                              ")</td>"));
    // In the image and window URLs the apostrophe is percent-encoded as %27, while the alt text
    // and the option keep it as is.
    EXPECT_TRUE(hasPiece(page, "src=\"file/it%27s.png\" alt=\"it's.png\""));
    EXPECT_TRUE(hasPiece(page, "window.open('/file/it%27s.png'"));
    EXPECT_TRUE(hasPiece(page, "<option selected>it's.png</option>"));
}

TEST_F(SchedulePage, TheImageChoiceListsSupportedImagesByName) {
    // The empty path and the .pdfx file are left out. The list starts with a blank option, then
    // gives the names without their directory, with the entry's file selected.
    fake.images = {"/work/a.png", "", "/work/notes.pdfx", "/work/b.jpg"};
    const pk_wp_schedule page(&schedtest::methods(), schedtest::calls());
    const tScheduleEntryRecord e = entry(tScheduleEntryRecord::DAILY, 0, "b.jpg");
    EXPECT_EQ(page.getImageDropDown(&e),
              "<select name=\"currentImage\" size=\"1\">\r\n<option></option>\r\n<option>a.png</option>\r\n"
              "<option selected>b.jpg</option>\r\n</select>");
    // With no entry the select is empty, without even the blank option.
    EXPECT_EQ(page.getImageDropDown(nullptr), "<select name=\"currentImage\" size=\"1\">\r\n</select>");
}

TEST_F(SchedulePage, ACentralScheduleShowsOneRowAndOneRowPerEntryInOrder) {
    pk_messageSchedule* s = fake.central.addSchedule_(77, "<u>central</u>", 1767225600, 0, 1, 2);
    s->addScheduleEntry(5, "first", 30, 1001, true);
    s->addScheduleEntry(6, "second", 40, 1002, false);
    // Each entry row numbers the entries from 1 and leaves three columns blank. The position check
    // below shows they keep the order they were added in.
    const tString page = content();
    EXPECT_TRUE(hasPiece(page, "<tr><td colspan=\"2\">&lt;u&gt;central&lt;/u&gt;</td><td>77</td>"));
    EXPECT_TRUE(hasPiece(page, "(1767225600)</td><td>1</td><td>2</td><td>70</td><td>0</td></tr>"));
    const size_t first = page.find("<tr><td>entry 1</td><td>first</td><td>5</td><td colspan=\"3\"></td>"
                                   "<td>30</td><td>1</td><td>1001</td></tr>");
    const size_t second = page.find("<tr><td>entry 2</td><td>second</td><td>6</td><td colspan=\"3\"></td>"
                                    "<td>40</td><td>0</td><td>1002</td></tr>");
    ASSERT_NE(first, tString::npos) << page;
    ASSERT_NE(second, tString::npos);
    EXPECT_LT(first, second);
}

TEST_F(SchedulePage, WithoutSchedulerOnlyTheFrameAndWithoutRightNoPage) {
    fake.local = {{"Planung_1.txt", {}}};
    // With the scheduler off nothing renders, even though a local schedule exists.
    fake.scheduler = false;
    EXPECT_EQ(content(), "");

    fake.userMay = false;
    // Built after userMay is cleared: pageContentList refuses and adds no piece.
    pk_wp_schedule page(&schedtest::methods(), schedtest::calls());
    tStringList pieces;
    EXPECT_FALSE(page.pageContentList(nullptr, pieces));
    EXPECT_TRUE(pieces.empty());
}

} // namespace
