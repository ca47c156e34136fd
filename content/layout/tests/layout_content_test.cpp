// Content sources, iterators, format steps and malformed documents.
#include "kt/clock.h"
#include "kt/tTime.h"
#include "layout_test_util.h"

using layout_test::LayoutTest;

namespace {

class ContentTest : public LayoutTest {};

// Builds five dep nodes with times 10:01 to 10:05 and lines L1 to L5, so the nth repetition of an
// iterator over them reads Ln.
std::string fiveDepartures() {
    std::string data = "<data>";
    for (int i = 1; i <= 5; ++i)
        data += "<dep time='10:0" + std::to_string(i) + "'><line>L" + std::to_string(i) + "</line></dep>";
    return data + "</data>";
}

// The cases cover these rules: max:3 caps the repetitions at 3. A missing or non-numeric max
// allows all 5 nodes. A path that matches nothing, and max:0, both build nothing.
TEST_F(ContentTest, IteratorRepeatsEntriesPerDataNode) {
    struct Case {
        const char* iterator;
        size_t count;
    } cases[] = {
        {"path:/data/dep;name:d;max:3", 3},
        {"path:/data/dep;name:d", 5},
        {"path:/data/dep;name:d;max:x", 5},
        {"path:/data/none;name:d;max:3", 0},
        {"path:/data/dep;name:d;max:0", 0},
    };
    for (const Case& c : cases) {
        // The text's path holds iterator(d). In each child this resolves to the child's 1-based
        // position, so child i reads line L(i+1).
        auto l = build(doc(std::string("<entry type='column' iterator='") + c.iterator +
                           "'><entry type='text'><src path='/data/dep[iterator(d)]/line'/></entry>"
                           "</entry>"),
                       fiveDepartures(), 100, 100);
        SCOPED_TRACE(c.iterator);
        const CLayoutElement* column = l->child(0);
        ASSERT_EQ(column->childCount(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(column->child(i)->content(), "L" + std::to_string(i + 1));
            EXPECT_EQ(column->child(i)->iteratorName(), "d");
        }
    }
}

// Each repetition builds two entries, and max is 2, so the column gets four children. Positions
// count every one of them: child(2) is position 3 and shows the time of the third dep.
TEST_F(ContentTest, IteratorPositionsCountEveryEntryOfARepetition) {
    auto l = build(doc("<entry type='column' iterator='path:/data/dep;name:d;max:2'>"
                       "<entry type='text'><src path='/data/dep[iterator(d)]' attribute='time'/></entry>"
                       "<entry type='row'><entry type='text'>"
                       "<src path='/data/dep[iterator(d)]/line'/></entry></entry>"
                       "</entry>"),
                   fiveDepartures(), 100, 100);
    const CLayoutElement* column = l->child(0);
    ASSERT_EQ(column->childCount(), 4u);
    EXPECT_EQ(column->child(2)->resolvePath("/x[iterator(d)]"), "/x[3]");
    EXPECT_EQ(column->child(3)->resolvePath("/x[iterator(d)]/y[iterator(d)]"), "/x[4]/y[4]");
    // Deeper elements find the iterator on their ancestor.
    EXPECT_EQ(column->child(3)->child(0)->resolvePath("iterator(d)"), "4");
    // The text inside the row resolves iterator(d) to the row's position 4, so it reads L4, not
    // L2.
    EXPECT_EQ(column->child(3)->child(0)->content(), "L4");
    EXPECT_EQ(column->child(2)->content(), "10:03");
    // A name no ancestor carries becomes 0; an unclosed one stays as it is.
    EXPECT_EQ(column->child(0)->resolvePath("/x[iterator(e)]"), "/x[0]");
    // resolvePath stops at an unclosed iterator and leaves the path unchanged.
    EXPECT_EQ(column->child(0)->resolvePath("/x[iterator(d"), "/x[iterator(d");
    // The root has no ancestor named "d", so the index is -1.
    EXPECT_EQ(l->getIteratorIndex("d"), -1);
}

// The inner iterator's path uses the outer iterator's position. The first stop therefore repeats
// its row for 2 deps and the second stop for 1.
TEST_F(ContentTest, NestedIteratorsResolveTheOuterPosition) {
    auto l = build(doc("<entry type='column' iterator='path:/data/stop;name:s'>"
                       "<entry type='row' iterator='path:/data/stop[iterator(s)]/dep;name:d'>"
                       "<entry type='text'><src path='/data/stop[iterator(s)]/dep[iterator(d)]'/></entry>"
                       "</entry></entry>"),
                   "<data><stop><dep>a</dep><dep>b</dep></stop><stop><dep>c</dep></stop></data>", 100, 100);
    const CLayoutElement* column = l->child(0);
    ASSERT_EQ(column->childCount(), 2u);
    ASSERT_EQ(column->child(0)->childCount(), 2u);
    ASSERT_EQ(column->child(1)->childCount(), 1u);
    EXPECT_EQ(column->child(0)->child(1)->content(), "b");
    EXPECT_EQ(column->child(1)->child(0)->content(), "c");
}

// The switch maps the value through "key:text" pairs, and a parameter name then maps to the
// parameter's value. The cases cover these rules: an unmatched value stays as it is. Malformed
// pairs are skipped. The text after the first colon is kept whole, and the first matching pair
// wins. A path that finds nothing gives "" even when a value is given, and an empty src gives "".
TEST_F(ContentTest, SourcesSwitchesAndParameters) {
    struct Case {
        const char* src;
        const char* expected;
    } cases[] = {
        {"<src value='1' switch='0:Bus;1:Tram'/>", "Straßenbahn"},
        {"<src value='2' switch='0:Bus;1:Tram'/>", "2"},
        {"<src value='0' switch=';bad;0:Bus:Nacht;0:x'/>", "Bus:Nacht"},
        {"<src path='/data/dep[2]' attribute='time'/>", "10:02"},
        {"<src path='/data/dep[2]/line'/>", "L2"},
        {"<src path='/data/dep[9]/line' value='ignored'/>", ""},
        {"<src path='/data/stop'/>", "Süd"},
        {"<src value='P'/>", "parameter"},
        {"<src/>", ""},
    };
    std::string entries = "<parameter name='Tram' value='Straßenbahn'/><parameter name='P' value='parameter'/>";
    for (const Case& c : cases) entries += std::string("<entry type='text'>") + c.src + "</entry>";
    std::string data = fiveDepartures();
    // "</data>" is 7 characters long, so the stop is inserted just before it, inside the data
    // element.
    data.insert(data.size() - 7, "<stop>Süd</stop>");
    auto l = build(doc(entries), data, 100, 100);
    ASSERT_EQ(l->childCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(l->child(i)->content(), cases[i].expected) << cases[i].src;
}

// The cases cover these rules: a separator that is not found gives "". strBeforeLastChar uses only
// '.' of ".x". An unknown type leaves the content. Steps run in document order, so "Linie 12
// (Nord)" becomes "12 (Nord)", then "12", then "12!".
TEST_F(ContentTest, FormatSteps) {
    struct Case {
        const char* content;
        const char* formats;
        const char* expected;
    } cases[] = {
        {"12:34:56", "<format type='strAfter' param=':'/>", "34:56"},
        {"abc", "<format type='strAfter' param='x'/>", ""},
        {"12:34", "<format type='strBefore' param=':'/>", "12"},
        {"abc", "<format type='strBefore' param='x'/>", ""},
        {"Bus", "<format type='append' param=' 7'/>", "Bus 7"},
        {"a.b.c", "<format type='strBeforeLastChar' param='.x'/>", "a.b"},
        {"a-b-a", "<format type='replace' param='a' replaceWith='o'/>", "o-b-o"},
        {"abc", "<format type='upper' param='a'/>", "abc"},
        {"Linie 12 (Nord)", "<format type='strAfter' param='Linie '/><format type='strBefore' param=' ('/>"
                            "<format type='append' param='!'/>", "12!"},
    };
    std::string entries;
    for (const Case& c : cases)
        entries += std::string("<entry type='text'><src value='") + c.content + "'/>" + c.formats + "</entry>";
    auto l = build(doc(entries), "<data/>", 100, 100);
    ASSERT_EQ(l->childCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(l->child(i)->content(), cases[i].expected) << cases[i].formats;
}

// A manual clock and the UTC zone fix the time of day. Example: at 23:59 the target 00:05 gives
// 300 - 86340 = -86040 seconds, or -1434 minutes, with no wrap to the next day. "x" at midnight
// gives 0.
TEST_F(ContentTest, HourAndMinuteToDelay) {
    kt::ScopedManualClock clock;
    tTime::setTimezone("UTC");
    const int64_t midnight = 1767225600;  // 2026-01-01 00:00:00 UTC
    struct Case {
        int64_t now;
        const char* content;
        const char* expected;
        const char* line;
    } cases[] = {
        {14 * 3600 + 20 * 60 + 30, "14:30", "9", "source: 14:30, value should be: 570\r\n"},
        {14 * 3600 + 30 * 60 + 59, "14:30", "0", "source: 14:30, value should be: -59\r\n"},
        {14 * 3600 + 35 * 60, "14:30", "-5", "source: 14:30, value should be: -300\r\n"},
        {23 * 3600 + 59 * 60, "00:05", "-1434", "source: 00:05, value should be: -86040\r\n"},
        {0, "x", "0", "source: x, value should be: 0\r\n"},
    };
    for (const Case& c : cases) {
        // Each case sets the clock before building, because the delay is computed while content is
        // retrieved.
        clock->setWallSeconds(midnight + c.now);
        auto l = build(doc(std::string("<entry type='text'><src value='") + c.content +
                           "'/><format type='hourAndMinuteToDelay'/></entry>"),
                       "<data/>", 100, 100);
        EXPECT_EQ(l->child(0)->content(), c.expected);
        // The seconds value is checked through the line the format step prints.
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
    }
}

// Only the typed "space" entry builds an element. An entry without a type, an unknown type and a
// non-entry element build nothing.
TEST_F(ContentTest, UnknownTypesAndEntriesWithoutTypeCreateNothing) {
    auto l = build(doc("<entry/><entry type='table'/><entry type='space'/><other type='space'/>"), "<data/>", 10, 10);
    EXPECT_EQ(l->childCount(), 1u);
}

// The cases cover these failures: a truncated layout, malformed data, a missing data file, and
// data names with ".." or an absolute path. Each case expects its message. Drawing is checked only
// when the layout failed.
TEST_F(ContentTest, MalformedDocumentsAreReportedAndDrawNothing) {
    struct Case {
        const char* layout;
        const char* data;
        bool layoutOk, metaOk;
        const char* message;
    } cases[] = {
        {"<xLayout><metaData src='data.xml'/><entry type='space' bgColor='FF000000'", "<data/>", false, false,
         "layout: layout load error '"},
        {"<xLayout><metaData src='data.xml'/><entry type='space' bgColor='FF000000'/></xLayout>", "<data><a></data>",
         true, false, "layout: meta load error '"},
        {"<xLayout><metaData src='missing.xml'/></xLayout>", "<data/>", true, false,
         "layout: meta load error '"},
        {"<xLayout><metaData src='../data.xml'/></xLayout>", "<data/>", true, false,
         "layout: meta file name refused '../data.xml'\r\n"},
        {"<xLayout><metaData src='/etc/passwd'/></xLayout>", "<data/>", true, false,
         "layout: meta file name refused '/etc/passwd'\r\n"},
        {"\xff\xfe<<", "", false, false, "layout: layout load error '"},
    };
    for (const Case& c : cases) {
        auto l = render(c.layout, c.data, 20, 20);
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(l->layoutLoaded(), c.layoutOk);
        EXPECT_EQ(l->metaLoaded(), c.metaOk);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // When the layout failed to load, nothing may be drawn.
        if (!c.layoutOk) {
            EXPECT_EQ(inked(0, 0, 20, 20), 0);
        }
    }
    // The exact lines.
    auto l = render("<xLayout", "", 20, 20);
    // The layout error line names the full layout path.
    EXPECT_NE(output.find("layout: layout load error '" + path("layout.xml") + "'\r\n"), std::string::npos);
    // With no metaData entry the data name is empty, so the meta error shows the directory
    // followed by "/".
    EXPECT_NE(output.find("layout: meta load error '" + dir + "/'\r\n"), std::string::npos);
}

// A data file passed to the constructor is used even though the layout names none.
TEST_F(ContentTest, ExplicitMetaFile) {
    write("other.xml", "<data><t>x</t></data>");
    write("layout.xml", doc("<entry type='text'><src path='/data/t'/></entry>"));
    tImageFreetype canvas(10, 10);
    CLayout l(dir, dir + "/fonts", path("layout.xml"), path("other.xml"), &canvas);
    EXPECT_TRUE(l.metaLoaded());
    EXPECT_EQ(l.child(0)->content(), "x");
    EXPECT_STREQ(CLayout::version(), "1.1.0.9");
}

// The column repeats 110 rows, and each row holds 110 spaces, so 110 x 111 elements would be built
// without the limit.
TEST_F(ContentTest, ElementCountIsBounded) {
    std::string data = "<data>";
    for (int i = 0; i < 110; ++i) data += "<n/>";
    data += "</data>";
    // 110 x 111 elements would be built; the layout stops at the limit.
    auto l = build(doc("<entry type='column' iterator='path:/data/n;name:a'>"
                       "<entry type='row' iterator='path:/data/n;name:b'><entry type='space'/></entry>"
                       "</entry>"),
                   data, 10, 10);
    // The limit message is printed once, when the shared budget runs out.
    EXPECT_NE(output.find("layout: more than 10000 elements, the rest is left out\r\n"), std::string::npos);
    size_t total = 0;
    const CLayoutElement* column = l->child(0);
    for (size_t i = 0; i < column->childCount(); ++i) total += 1 + column->child(i)->childCount();
    // Rows and their spaces plus the column itself make exactly kMaxElements. Building stopped
    // when the budget hit zero.
    EXPECT_EQ(total + 1, size_t(CLayoutElement::kMaxElements));
}

// Entries of a type that creates nothing are read all the same: they count
// against the limit, so a layout of them cannot keep the builder busy.
TEST_F(ContentTest, EntriesOfUnknownTypeCountAgainstTheLimit) {
    // kMaxElements unknown entries use up the whole budget before the space entry is read.
    std::string entries;
    for (int i = 0; i < CLayoutElement::kMaxElements; ++i) entries += "<entry type='unknown'/>";
    entries += "<entry type='space'/>";
    auto l = build(doc(entries), "<data/>", 10, 10);
    EXPECT_NE(output.find("layout: more than 10000 elements, the rest is left out\r\n"), std::string::npos);
    // The space after them is never reached, so the root has no children.
    EXPECT_EQ(l->childCount(), 0u);

    // Below the limit they create nothing and the known entries are built.
    auto few = build(doc("<entry type='unknown'/><entry type='space'/><entry type=''/><entry/>"), "<data/>", 10, 10);
    // The second build stays under the limit, so no limit message is printed.
    EXPECT_EQ(output.find("more than"), std::string::npos);
    // Of the four entries only "space" builds: the unknown and empty types create nothing, and the
    // entry without a type is not selected.
    EXPECT_EQ(few->childCount(), 1u);
}

}  // namespace
