// Walking node sets once: select, first and the questions a node answers.
#include "kt/tXML.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Three plans: the first has two stops in one route, the second has an empty route and a
// non-numeric nr, and the third has two routes of one stop each.
const char* const kPlans =
    "<AFP>"
    "<Plan nr='1'><Route><Stop loc='L_LESS'><Name>Albertplatz</Name></Stop>"
    "<Stop><Name>L\xC3\xB6" "btau</Name><Code>NACH</Code></Stop></Route></Plan>"
    "<Plan nr='x'><Route/></Plan>"
    "<Plan nr='3'><Route><Stop><Name>Ring</Name></Stop></Route><Route><Stop><Name>Bahnhof</Name></Stop></Route>"
    "</Plan>"
    "</AFP>";

TEST(tXMLNode, SelectWalksTheListWithRelativeQueries) {
    tXML x;
    ASSERT_TRUE(x.parseText(kPlans));
    const std::vector<tXMLNode> plans = x.select("/AFP/Plan");
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0].name(), "Plan");
    // attrIntDef returns the default both for a non-numeric value and for a missing attribute.
    EXPECT_EQ(plans[0].attrIntDef("nr", -1), 1);
    EXPECT_EQ(plans[1].attrIntDef("nr", -1), -1);
    EXPECT_EQ(plans[1].attrIntDef("missing", -1), -1);

    // Stops of each plan, in document order, across every route of the plan.
    std::vector<std::vector<tString>> names;
    for (const tXMLNode& plan : plans) {
        names.emplace_back();
        // select and first with a relative path start from the node they are called on; first
        // returns the first match only.
        for (const tXMLNode& stop : plan.select("Route/Stop")) names.back().push_back(stop.first("Name").textUTF8());
    }
    EXPECT_EQ(names, (std::vector<std::vector<tString>>{
                         {"Albertplatz", "L\xC3\xB6" "btau"}, {}, {"Ring", "Bahnhof"}}));

    const std::vector<tXMLNode> stops = plans[0].select("Route/Stop");
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].attr("loc"), "L_LESS");
    EXPECT_TRUE(stops[0].hasAttr("loc"));
    EXPECT_FALSE(stops[1].hasAttr("loc"));
    // text() gives the non-ASCII letter as one byte, while textUTF8 gives it as two bytes.
    EXPECT_EQ(stops[1].first("Name").text(), "L\xF6" "btau");
    EXPECT_EQ(stops[1].first("Code").textUTF8(), "NACH");
    // A node that matched nothing tests false.
    EXPECT_FALSE(stops[0].first("Code"));
    // Relative paths go up and sideways too; absolute ones start at the root.
    EXPECT_EQ(stops[1].first("../../@nr").textUTF8(), "1");
    EXPECT_EQ(stops[1].select("/AFP/Plan").size(), 3u);
    // first takes printf-style arguments; the index is 1-based, so Route[2] is the second route.
    EXPECT_EQ(plans[2].first("Route[%d]/Stop/Name", 2).textUTF8(), "Bahnhof");
}

TEST(tXMLNode, RelativeQueriesLeaveTheDocumentsOwnQueriesAlone) {
    tXML x;
    ASSERT_TRUE(x.parseText(kPlans));
    const tXMLNode plan = x.first("/AFP/Plan");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan.select("Route").size(), 1u);
    // A relative path on the document itself has no context node.
    EXPECT_EQ(x.GetXCnt("Route"), 0);
    EXPECT_TRUE(x.select("Route").empty());
    EXPECT_EQ(x.GetXCnt("/AFP/Plan/Route"), 4);
}

TEST(tXMLNode, EmptySetsAndNullNodesAnswerEmpty) {
    tXML x;
    ASSERT_TRUE(x.parseText("<r><a k='v'>t</a></r>"));
    EXPECT_TRUE(x.select("/r/none").empty());
    // count() yields a number rather than a node set, so select returns no nodes.
    EXPECT_TRUE(x.select("count(/r/a)").empty());  // a number, no nodes
    EXPECT_TRUE(x.select("/r/[").empty());         // no path at all
    EXPECT_FALSE(x.first("/r/none"));

    const tXMLNode none = x.first("/r/none");
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.text(), "");
    EXPECT_EQ(none.attrUTF8("k"), "");
    EXPECT_FALSE(none.hasAttr("k"));
    EXPECT_EQ(none.attrIntDef("k", 7), 7);
    // On a null node, attrsUTF8 returns false and empties the map it was given.
    tStringMap attrs{{"old", "x"}};
    EXPECT_FALSE(none.attrsUTF8(attrs));
    EXPECT_TRUE(attrs.empty());
    EXPECT_TRUE(none.select("/r/a").empty());
    EXPECT_FALSE(none.first("/r/a"));
    EXPECT_FALSE(tXMLNode().first("a"));

    // An attribute node has text but no attributes.
    const tXMLNode k = x.first("/r/a/@k");
    EXPECT_EQ(k.textUTF8(), "v");
    EXPECT_FALSE(k.attrsUTF8(attrs));

    tXML broken;
    // An unclosed root fails to parse, and queries on the failed document return nothing.
    EXPECT_FALSE(broken.parseText("<r>"));
    EXPECT_TRUE(broken.select("/r").empty());
    EXPECT_FALSE(broken.first("/r"));
}

TEST(tXMLNode, RegisteredPrefixesApplyToRelativeQueries) {
    tXML x;
    ASSERT_TRUE(x.parseText("<svg xmlns='http://www.w3.org/2000/svg'><defs><style>a</style><style>b</style>"
                            "</defs></svg>"));
    ASSERT_TRUE(x.registerNamespace("s", "http://www.w3.org/2000/svg"));
    const tXMLNode defs = x.first("/s:svg/s:defs");
    ASSERT_TRUE(defs);
    EXPECT_EQ(defs.name(), "defs");
    // Under a default namespace, an unprefixed name finds nothing; the registered prefix is needed
    // in relative queries too.
    EXPECT_TRUE(defs.select("style").empty());
    const std::vector<tXMLNode> styles = defs.select("s:style");
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[1].textUTF8(), "b");
}

TEST(tXMLNode, ListsAreWrittenThroughTheNewNodes) {
    tXML x;
    ASSERT_TRUE(x.createRoot("dpi"));
    const tXMLNode list = x.first("/dpi").addChildUTF8("departures");
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i) {
        // The second departure gets text with markup characters, which toText must write escaped.
        const tXMLNode d = list.addChildUTF8("departure", i == 1 ? "a <b> & c" : "");
        ASSERT_TRUE(d);
        EXPECT_TRUE(d.setAttrUTF8("n", tString::fromInt(i).c_str()));
        EXPECT_TRUE(d.setAttrUTF8("to", "L\xC3\xB6" "btau"));
    }
    const std::vector<tXMLNode> written = x.select("/dpi/departures/departure");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2].attrIntDef("n", -1), 2);
    // attr() returns the single-byte form of the value that was set through setAttrUTF8.
    EXPECT_EQ(written[0].attr("to"), "L\xF6" "btau");
    EXPECT_EQ(written[1].textUTF8(), "a <b> & c");
    EXPECT_NE(x.toText().find("a &lt;b&gt; &amp; c"), std::string::npos);

    // Only elements take children and attributes.
    const tXMLNode attribute = x.first("/dpi/departures/departure/@n");
    // Attribute nodes and null nodes refuse new children and attributes.
    EXPECT_FALSE(attribute.addChildUTF8("x"));
    EXPECT_FALSE(attribute.setAttrUTF8("a", "b"));
    EXPECT_FALSE(tXMLNode().addChildUTF8("x"));
    EXPECT_FALSE(tXMLNode().setAttrUTF8("a", "b"));
}

// Namespace nodes of a result are freed with it; handing them out would
// let every later question read freed memory.
TEST(tXMLNode, NamespaceNodesAreNotHandedOut) {
    tXML x;
    ASSERT_TRUE(x.parseText("<r xmlns:a='urn:a'><e/></r>"));
    // Queries on the namespace axis return empty text, no name and no nodes.
    EXPECT_EQ(x.GetX("/r/namespace::a"), "");
    EXPECT_EQ(x.GetXName("/r/namespace::*"), "");
    EXPECT_EQ(x.first("/r").select("namespace::*").size(), 0u);
    EXPECT_FALSE(x.first("/r/e").first("namespace::*"));
}

} // namespace
