// The Journaline object store: the XML of a small object tree, replacement of
// an object by its next revision, and hostile objects that stay bounded.
#include <gtest/gtest.h>

#include <string>

#include "chip_fixture.h"
#include "journaline.h"
#include "journaline_builder.h"
#include "kt/tXML.h"

using dabtest::JBytes;
using dabtest::Jml;

namespace {

// Passed by address to each decode below; at namespace scope it has static lifetime, so the
// pointer stays valid for the whole test run.
const tBlob kNoHeaderExtension("\0\0", 2);

// Verbose is off, so the only log lines these tests see come from storing and from the size
// limits.
tDabJournalineObject decodeObject(const JBytes& object) {
    return tDabJournalineObject(&kNoHeaderExtension, object.data(), object.size(), false);
}

// A menu: a title, a link item with a line break, and a body text with a
// highlighted word and a link target.
JBytes smallMenu(uint16_t id, uint8_t revision) {
    Jml jml;
    // Link item 0x0102 is stored as linkedObjId 258. The 0x10 marker after "Sport" becomes a
    // lineBreak at idx 5, the length of "Sport", and "today" joins the same content.
    jml.block(1, "News").linkItem(0x0102, "Sport").marker(0x10).raw("today");
    // 0x12 and 0x13 bracket "here": highlightStart at idx 4, after "See ", and highlightStop at
    // idx 8.
    jml.block(3, "See ").marker(0x12).raw("here").marker(0x13);
    // Section data: 0x03 and a link type byte, then the target up to the zero byte and the label
    // after it. The expected document shows a url link at idx 8 whose label has its & escaped.
    jml.section({0x03, 0x02, 'h', 't', 't', 'p', ':', '/', '/', 'x', 0x00, 'X', ' ', '&', ' ', 'Y'});
    // Type 1 makes a menu, uncompressed. The revision lands in the low two bits of the third
    // header byte, so only 0 to 3 survive.
    return dabtest::journalineObject(id, 1, jml.bytes, false, revision);
}

// Each test gets a fresh document with a dab root, because storeObject refuses a document with any
// other root.
class JournalineStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(xml.createRoot("dab")); }
    std::string document() { return xml.toText(); }

    // Captures log lines so tests can check messages with contains().
    DabLogLines log;
    tXML xml;
};

TEST_F(JournalineStore, SmallObjectTreeGivesTheExpectedDocument) {
    // Id 0x0010 and revision 2 come out as id="16" and revIdx="2". The sid and cid become
    // attributes of the jrnln element that wraps the object.
    const tDabJournalineObject o = decodeObject(smallMenu(0x0010, 2));
    ASSERT_TRUE(o.valid);
    ASSERT_EQ(o.storeObject(&xml, 53249, 17), 0);
    // Each entry becomes a nested obj element. Its text goes into content, and its markers go into
    // dataComponents with their offsets in that text.
    EXPECT_EQ(document(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<dab>\n"
              "  <jrnln sid=\"53249\" cid=\"17\">\n"
              "    <obj id=\"16\" revIdx=\"2\">\n"
              "      <obj type=\"title\">\n"
              "        <content>News</content>\n"
              "      </obj>\n"
              "      <obj type=\"linkItem\" linkedObjId=\"258\">\n"
              "        <content>Sporttoday</content>\n"
              "        <dataComponents>\n"
              "          <dataComponent type=\"lineBreak\" idx=\"5\"/>\n"
              "        </dataComponents>\n"
              "      </obj>\n"
              "      <obj type=\"bodyText\">\n"
              "        <content>See here</content>\n"
              "        <dataComponents>\n"
              "          <dataComponent type=\"highlightStart\" idx=\"4\"/>\n"
              "          <dataComponent type=\"highlightStop\" idx=\"8\"/>\n"
              "          <dataComponent type=\"generalLinkTarget\" idx=\"8\" linkType=\"url\" "
              "linkTarget=\"http://x\" linkLabel=\"X &amp; Y\"/>\n"
              "        </dataComponents>\n"
              "      </obj>\n"
              "    </obj>\n"
              "  </jrnln>\n"
              "</dab>\n");
}

TEST_F(JournalineStore, NewRevisionReplacesTheObjectOfItsService) {
    // Four stores: ids 16 and 17 under 1/2, id 16 under 5/6, then revision 3 of id 16 under 1/2
    // again.
    ASSERT_EQ(decodeObject(smallMenu(0x0010, 2)).storeObject(&xml, 1, 2), 0);
    ASSERT_EQ(decodeObject(smallMenu(0x0011, 0)).storeObject(&xml, 1, 2), 0);
    ASSERT_EQ(decodeObject(smallMenu(0x0010, 0)).storeObject(&xml, 5, 6), 0);
    ASSERT_EQ(decodeObject(smallMenu(0x0010, 3)).storeObject(&xml, 1, 2), 0);
    // One jrnln element per sid/cid pair, not one per store call.
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln"), 2);
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln[@sid='1' and @cid='2']/obj"), 2);
    // Revision 3 replaced revision 2 in place instead of adding a second id 16. The same id under
    // 5/6 keeps its own copy at revision 0.
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln[@sid='1' and @cid='2']/obj[@id='16']"), 1);
    EXPECT_EQ(xml.GetXAttrIntDef("revIdx", -1, "/dab/jrnln[@sid='1' and @cid='2']/obj[@id='16']"), 3);
    EXPECT_EQ(xml.GetXAttrIntDef("revIdx", -1, "/dab/jrnln[@sid='5' and @cid='6']/obj[@id='16']"), 0);
    // The replacement holds just its three entry children; none of the old revision's entries
    // remain or are doubled.
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln[@sid='1' and @cid='2']/obj[@id='16']/obj"), 3);
}

TEST_F(JournalineStore, NoDocumentOrAForeignOne) {
    const tDabJournalineObject o = decodeObject(smallMenu(1, 0));
    // A null document is no error: the call returns 0 and changes nothing.
    EXPECT_EQ(o.storeObject(nullptr, 1, 2), 0);
    tXML other;
    ASSERT_TRUE(other.createRoot("dpi"));
    const std::string before = other.toText();
    // A document whose root is not dab gives -1 and keeps its text unchanged. The log line names
    // the object id with five digits.
    EXPECT_EQ(o.storeObject(&other, 1, 2), -1);
    EXPECT_EQ(other.toText(), before);
    EXPECT_TRUE(log.contains("jrnl: oid 00001 not stored: the document is no dab document"));
}

TEST_F(JournalineStore, ControlCharactersAndLatin1TextStayReadable) {
    const tDabJournalineObject o =
        decodeObject(dabtest::journalineObject(7, 2, Jml().block(3, "a\x07" "b\xE4 \xC3\xA4").bytes));
    ASSERT_EQ(o.storeObject(&xml, 1, 2), 0);
    tXML back;
    // Parsing the stored text back shows the output stays well formed despite those bytes.
    ASSERT_TRUE(back.parseText(document()));
    // Not UTF-8 as a whole, so read as ISO-8859-1.
    EXPECT_EQ(back.GetX("/dab/jrnln/obj/obj/content"), "a?b\xE4 \xC3\xA4");
}

TEST_F(JournalineStore, HugeCountsOfEntriesAndMarkersAreCut) {
    // Almost 1 MiB of alternating block codes and markers, deflated.
    JBytes body;
    while (body.size() + 2 < tDabJournalineObject::kMaxContentBytes) body.insert(body.end(), {0x03, 0x10});
    // Compressed, so the object stays small while its inflated body nears kMaxContentBytes. Each
    // 0x03 opens a body text entry, and each 0x10 adds one line break to it.
    const tDabJournalineObject o = decodeObject(dabtest::journalineObject(9, 2, body, true));
    ASSERT_TRUE(o.valid);
    // Entries stop at kMaxEntries. Each kept entry has one marker, so the markers total
    // kMaxEntries as well.
    EXPECT_EQ(o.entries.size(), tDabJournalineObject::kMaxEntries);
    size_t markers = 0;
    for (const auto& e : o.entries) markers += e.dataComponents.size();
    EXPECT_EQ(markers, tDabJournalineObject::kMaxEntries);  // the rest went with the dropped entries
    // Only the prefix with oid 00009 is checked; it shows that the cut was logged for this object.
    EXPECT_TRUE(log.contains("jrnl: oid 00009: "));

    // Markers alone: one block holding all of them.
    const JBytes lines(tDabJournalineObject::kMaxDataComponents * 3, 0x10);
    // One body text block followed by three times kMaxDataComponents line breaks. The markers are
    // cut to kMaxDataComponents, and the entry count stays 1.
    JBytes one = {0x03};
    one.insert(one.end(), lines.begin(), lines.end());
    const tDabJournalineObject m = decodeObject(dabtest::journalineObject(10, 2, one, true));
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].dataComponents.size(), tDabJournalineObject::kMaxDataComponents);

    // Both stay out of the store: too large.
    EXPECT_EQ(o.storeObject(&xml, 1, 2), -1);
    // Both decoded objects are still refused by storeObject with -1, and no jrnln element is
    // created for them.
    EXPECT_EQ(m.storeObject(&xml, 1, 2), -1);
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln"), 0);
    EXPECT_TRUE(log.contains("jrnl: oid 00010 not stored: "));
}

TEST_F(JournalineStore, EndlessDataSectionChainIsCut) {
    // A link target whose section is continued (0x1B) thousands of times.
    JBytes body = {0x03, 'x', 0x1A, 0xFF, 0x03, 0x02};
    // Length byte 0xFF announces 256 data bytes: the 0x03 0x02 prefix and 254 'a's. There is no
    // zero byte, so all of it is label.
    body.insert(body.end(), 254, 'a');
    // Each 0x1B 0xFF continuation adds 256 more 'b's, about 768000 bytes in total.
    for (int i = 0; i < 3000; ++i) {
        body.insert(body.end(), {0x1B, 0xFF});
        body.insert(body.end(), 256, 'b');
    }
    const tDabJournalineObject o = decodeObject(dabtest::journalineObject(11, 2, body, true));
    ASSERT_EQ(o.entries.size(), 1u);
    ASSERT_EQ(o.entries[0].dataComponents.size(), 1u);
    const tDabJournalineDataComponent& link = o.entries[0].dataComponents[0];
    // No terminator was seen, so the target is empty. The label is capped at kMaxSectionBytes
    // minus the two prefix bytes.
    EXPECT_EQ(link.linkTarget, "");
    EXPECT_EQ(link.linkLabel.size(), tDabJournalineObject::kMaxSectionBytes - 2);
    // The capped object is small enough to be stored.
    EXPECT_EQ(o.storeObject(&xml, 1, 2), 0);
}

TEST_F(JournalineStore, TheDocumentHoldsABoundedNumberOfObjects) {
    // Twenty more objects than the document may hold, spread over sids 1 and 2 by the parity of
    // their id.
    const unsigned total = tDabJournalineObject::kMaxStoredObjects + 20;
    for (unsigned id = 0; id < total; ++id)
        ASSERT_EQ(decodeObject(smallMenu(uint16_t(id), 0)).storeObject(&xml, 1 + id % 2, 0), 0) << id;
    // The count of obj elements across all jrnln elements is held at kMaxStoredObjects.
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln/obj"), int(tDabJournalineObject::kMaxStoredObjects));
    // The first ones in the document gave way; the newest are all there.
    EXPECT_FALSE(xml.XExists("/dab/jrnln/obj[@id='0']"));
    // Each of the last 20 ids is still present under its own sid; the format arguments fill the %u
    // placeholders.
    for (unsigned id = total - 20; id < total; ++id)
        EXPECT_TRUE(xml.XExists("/dab/jrnln[@sid='%u']/obj[@id='%u']", 1 + id % 2, id)) << id;
    // A jrnln element left with no obj after the oldest objects are evicted is removed as well.
    EXPECT_EQ(xml.GetXCnt("/dab/jrnln[not(obj)]"), 0);
}

} // namespace
