/*
 * Exercises tXML, an XML wrapper whose queries take printf-style XPath expressions. Each test
 * parses text or a file, then checks getters, counts, attribute maps and writers against expected
 * results. Plain getters return Latin-1, while the UTF8 variants return the stored bytes.
 * Malformed input, unmatched paths and bad expressions yield empty, zero or false results, and
 * parse or read failures also log one line. Namespaced documents match only through a registered
 * prefix, and bad XPath on a worker thread must leave stderr empty.
 */
#include "kt/tXML.h"

#include "kt/tFile.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using testsupport::TempDir;

TEST(tXML, QueriesWithFormattedPaths) {
    tXML x;
    ASSERT_TRUE(x.parseText("<ovra><item n='1' on='true'>one</item><item n='2' on='0'>two</item></ovra>"));
    EXPECT_EQ(x.GetXCnt("/ovra/item"), 2);
    // The path is a format string, so "[%d]" with 2 selects the second item, because XPath
    // positions count from 1.
    EXPECT_EQ(x.GetX("/ovra/item[%d]", 2), "two");
    EXPECT_EQ(x.GetXAttr("n", "/ovra/item[text()='%s']", "one"), "1");
    // The default is returned only when the attribute is absent, as the "missing" check below
    // shows.
    EXPECT_EQ(x.GetXAttrIntDef("n", -1, "/ovra/item[2]"), 2);
    EXPECT_EQ(x.GetXAttrIntDef("missing", -1, "/ovra/item[2]"), -1);
    // The values 'true' and '0' are each read against the opposite default, so the result can only
    // come from the attribute.
    EXPECT_TRUE(x.GetXAttrBool("on", false, "/ovra/item[1]"));
    EXPECT_FALSE(x.GetXAttrBool("on", true, "/ovra/item[2]"));
    EXPECT_TRUE(x.hasAttr("n", "/ovra/item[1]"));
    EXPECT_FALSE(x.hasAttr("n", "/ovra/none"));
    // A path that ends in an attribute step returns that attribute's value.
    EXPECT_EQ(x.GetX("/ovra/item[1]/@n"), "1");
    EXPECT_EQ(x.GetXName("/ovra/*[1]"), "item");
}

TEST(tXML, AllAttributesOfAnElement) {
    tXML x;
    ASSERT_TRUE(x.parseText("<r><e a='1' b='Gr\xC3\xBC\xC3\x9F' c=''/><e/></r>"));
    // The map starts with an "old" entry, so the next check shows that the call replaces the map
    // rather than merging into it.
    tStringMap attrs{{"old", "x"}};
    ASSERT_TRUE(x.GetXAttrsUTF8(attrs, "/r/e[%d]", 1));
    EXPECT_EQ(attrs, (tStringMap{{"a", "1"}, {"b", "Gr\xC3\xBC\xC3\x9F"}, {"c", ""}}));
    // An element with no attributes still succeeds and leaves the map empty. False comes only from
    // a path that matches no element or that matches an attribute.
    EXPECT_TRUE(x.GetXAttrsUTF8(attrs, "/r/e[2]"));
    EXPECT_TRUE(attrs.empty());
    EXPECT_FALSE(x.GetXAttrsUTF8(attrs, "/r/none"));
    EXPECT_FALSE(x.GetXAttrsUTF8(attrs, "/r/e/@a"));
}

TEST(tXML, PlainGettersSpeakLatin1AndUtf8GettersPassThrough) {
    tXML x;
    ASSERT_TRUE(x.parseText("<r t='Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC'>\xC3\xA4</r>"));
    // The two-byte UTF-8 sequences become single Latin-1 bytes, and the three-byte one, which has
    // no Latin-1 form, becomes '?'.
    EXPECT_EQ(x.GetXAttr("t", "/r"), "Gr\xFC\xDF?");
    EXPECT_EQ(x.GetXAttrUTF8("t", "/r"), "Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC");
    EXPECT_EQ(x.GetX("/r"), "\xE4");
    EXPECT_EQ(x.GetXUTF8("/r"), "\xC3\xA4");
}

TEST(tXML, WritesRoundTripThroughAFile) {
    TempDir dir;
    std::string path = dir.name("cfg.xml");
    {
        tXML x;
        ASSERT_TRUE(x.createRoot("ovra"));
        ASSERT_TRUE(x.AddX("/ovra", "user", ""));
        // [last()] targets the user just added. The value mixes markup characters with a Latin-1
        // byte, so escaping and conversion are checked across save and reload.
        ASSERT_TRUE(x.AddXAttr("/ovra/user[last()]", "name", "J\xF6rg <&>"));
        ASSERT_TRUE(x.AddX("/ovra", "user", "text"));
        ASSERT_TRUE(x.AddXAttrInt("/ovra/user[last()]", "id", -5));
        ASSERT_TRUE(x.AddXAttrBool("/ovra/user[last()]", "persist", true));
        // A path that matches nothing makes the add fail instead of creating the element.
        EXPECT_FALSE(x.AddXAttr("/ovra/nothing", "a", "b"));
        ASSERT_TRUE(x.SaveFile(path.c_str()));
    }
    tXML y;
    ASSERT_TRUE(y.openFile(path.c_str()));
    EXPECT_EQ(y.GetXCnt("/ovra/user"), 2);
    EXPECT_EQ(y.GetXAttr("name", "/ovra/user[1]"), "J\xF6rg <&>");
    EXPECT_EQ(y.GetXAttrIntDef("id", 0, "/ovra/user[2]"), -5);
    EXPECT_TRUE(y.GetXAttrBool("persist", false, "/ovra/user[2]"));
    // RemoveNode returns how many nodes it removed.
    EXPECT_EQ(y.RemoveNode("/ovra/user[1]"), 1);
    EXPECT_EQ(y.GetXCnt("/ovra/user"), 1);
    EXPECT_TRUE(y.XExistsWithoutContent("/ovra/missing") == false);
}

TEST(tXML, MalformedInputIsNotOk) {
    testsupport::LogCapture log;
    tXML x;
    EXPECT_FALSE(x.parseText("<a><b></a>"));
    EXPECT_EQ(log.count("xml: cannot parse text: "), 1u);
    // After a failed parse no document is held: fileOk is false, queries give zero or empty, and
    // writes fail.
    EXPECT_FALSE(x.fileOk());
    EXPECT_EQ(x.GetXCnt("/a"), 0);
    EXPECT_EQ(x.GetX("/a"), "");
    EXPECT_FALSE(x.AddX("/a", "b", ""));
    EXPECT_FALSE(x.openFile("/nonexistent/file.xml"));
    EXPECT_EQ(log.count("xml: cannot read /nonexistent/file.xml: "), 1u);
}

TEST(tXML, ExternalEntitiesAreNotExpanded) {
    TempDir dir;
    std::string secret = dir.name("secret.txt");
    ASSERT_TRUE(tFile::writeFileAtomic(secret.c_str(), "TOPSECRET", 9));
    std::string doc = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + secret +
                      "'>]><r>&e;</r>";
    tXML x;
    // A parser that rejects the DOCTYPE passes too. Only when parsing succeeds must the file's
    // contents be absent from the text.
    if (x.parseText(doc)) {
        EXPECT_EQ(x.GetX("/r").find("TOPSECRET"), std::string::npos);
    }
}

TEST(tXML, NamespacedDocumentsNeedARegisteredPrefix) {
    tXML x;
    ASSERT_TRUE(x.parseText("<svg xmlns='http://www.w3.org/2000/svg'><rect/></svg>"));
    // An unprefixed path does not match elements in a default namespace, so the count stays 0
    // until a prefix is registered.
    EXPECT_EQ(x.GetXCnt("/svg/rect"), 0);
    ASSERT_TRUE(x.registerNamespace("s", "http://www.w3.org/2000/svg"));
    EXPECT_EQ(x.GetXCnt("/s:svg/s:rect"), 1);
    EXPECT_EQ(x.GetXName("/s:svg/*[1]"), "rect");
}

TEST(tXML, NumericPathsGiveSaneCounts) {
    tXML x;
    ASSERT_TRUE(x.parseText("<r><a/><a/></r>"));
    // GetXCnt also evaluates numeric expressions. Infinities, NaN and syntax errors all give 0.
    EXPECT_EQ(x.GetXCnt("count(/r/a)"), 2);
    EXPECT_EQ(x.GetXCnt("1 div 0"), 0);
    EXPECT_EQ(x.GetXCnt("-1 div 0"), 0);
    EXPECT_EQ(x.GetXCnt("0 div 0"), 0);
    EXPECT_EQ(x.GetXCnt("/r/["), 0);
}

// libxml2 keeps its error printer per thread; a thread other than the one that
// loaded the library must stay as quiet as that one.
TEST(tXML, BadPathsOnAnotherThreadPrintNothing) {
    // Capturing stderr around the worker makes any message printed from that thread fail the
    // comparison.
    testing::internal::CaptureStderr();
    std::thread worker([] {
        tXML x;
        ASSERT_TRUE(x.parseText("<ovra><item/></ovra>"));
        EXPECT_EQ(x.GetXCnt("/ovra/item["), 0);
        EXPECT_TRUE(x.select("//[@").empty());
    });
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(tXML, ElementTextIsSetLiterally) {
    tXML x;
    ASSERT_TRUE(x.parseText("<svg xmlns=\"http://www.w3.org/2000/svg\"><text id=\"m\">old<tspan/></text></svg>"));
    ASSERT_TRUE(x.registerNamespace("ns", "http://www.w3.org/2000/svg"));
    const tXMLNode text = x.first("//ns:text[@id='m']");
    // Markup characters are stored literally, not parsed or escaped twice. Valid UTF-8 passes
    // unchanged, Latin-1 input is converted, and an empty string clears the text.
    struct Case {
        const char* in;
        const char* stored;  // UTF-8
    } cases[] = {{"a <b> & &amp; c", "a <b> & &amp; c"}, {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
                 {"Gr\xfc\xdf" "e", "Gr\xc3\xbc\xc3\x9f" "e"}, {"", ""}};
    for (const Case& c : cases) {
        ASSERT_TRUE(text.setTextUTF8(c.in));
        EXPECT_EQ(x.GetXUTF8("//ns:text[@id='m']"), c.stored);
        // Setting the text also removes the tspan child, so no element children remain.
        EXPECT_EQ(x.GetXCnt("//ns:text/*"), 0);
    }
    // Setting text fails on an attribute node and on a default-constructed node that refers to
    // nothing.
    EXPECT_FALSE(x.first("//ns:text/@id").setTextUTF8("x"));
    EXPECT_FALSE(tXMLNode().setTextUTF8("x"));
}
