/*
 * Decodes single Journaline objects into tDabJournalineObject and checks the result: header fields
 * and object types, menu link items, text blocks with markers, link target sections and their
 * continuations, truncated or oversized input, deflate compression and a skipped extended header.
 * Each case builds its bytes with Jml and journalineObject and decodes them through one helper
 * that passes a two-byte header information blob. The expectations pin down where marker positions
 * fall in the text and which limits cut the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_fixture.h"
#include "journaline.h"
#include "journaline_builder.h"

using dabtest::JBytes;
using dabtest::Jml;

namespace {

// At namespace scope, so its address stays valid for every decode call.
const tBlob kNoExtendedHeader("\0\0", 2);

// Several tests turn verbose on to run the logging paths, but none reads the log here.
tDabJournalineObject decode(const JBytes& object, bool verbose = false) {
    return tDabJournalineObject(&kNoExtendedHeader, object.data(), object.size(), verbose);
}

} // namespace

TEST(Journaline, ThreeByteObjectIsValidWithoutEntries) {
    // No body: the three header bytes alone give a valid object. Type 2, revision 3 and the static
    // flag come back in objectType, revisionIndex and staticFlag.
    const tDabJournalineObject o = decode(dabtest::journalineObject(0x1234, 2, {}, false, 3, true));
    EXPECT_TRUE(o.valid);
    EXPECT_EQ(o.objectId, 0x1234);
    EXPECT_EQ(o.objectType, JRNLN_PLAIN_TEXT);
    EXPECT_EQ(o.revisionIndex, 3);
    EXPECT_EQ(o.staticFlag, 1);
    EXPECT_TRUE(o.entries.empty());
    // title() and body() give empty strings when there are no entries.
    EXPECT_EQ(o.title(), "");
    EXPECT_EQ(o.body(), "");
}

TEST(Journaline, TypeBits) {
    struct Case {
        uint8_t bits;
        teDabJournalineObjectType type;
        const char* name;
        bool valid;
    } cases[] = {{1, JRNLN_MENU, "menu object", true},
                 {2, JRNLN_PLAIN_TEXT, "plain text", true},
                 {3, JRNLN_TITLE_ONLY, "title only", true},
                 {0, JRNLN_INVALID, "invalid", false}};
    // Type bits 0 give JRNLN_INVALID and an invalid object, though the body is the same title
    // block. objectType_str() names each type.
    for (const Case& c : cases) {
        const tDabJournalineObject o = decode(dabtest::journalineObject(1, c.bits, Jml().block(1, "T").bytes));
        EXPECT_EQ(o.valid, c.valid) << int(c.bits);
        EXPECT_EQ(o.objectType, c.type) << int(c.bits);
        EXPECT_STREQ(o.objectType_str(), c.name);
    }
}

TEST(Journaline, MissingDataOrHeaderInformation) {
    const JBytes two = {0x00, 0x01};
    // Two bytes are fewer than the three-byte header, so decoding fails.
    EXPECT_FALSE(decode(two).valid);
    const JBytes object = dabtest::journalineObject(1, 1, {});
    // A null header information blob makes an otherwise well-formed object invalid.
    EXPECT_FALSE(tDabJournalineObject(nullptr, object.data(), object.size(), false).valid);
}

TEST(Journaline, MenuWithTitleAndLinkItems) {
    Jml jml;
    // Code 1 is the title. Each link item carries a big-endian two-byte object id before its text.
    jml.block(1, "News").linkItem(0x0102, "Sport").linkItem(0x0A0B, "Weather");
    const tDabJournalineObject o = decode(dabtest::journalineObject(7, 1, jml.bytes));
    ASSERT_TRUE(o.valid);
    // Three entries, because the title counts as entries[0].
    ASSERT_EQ(o.entries.size(), 3u);
    EXPECT_EQ(o.title(), "News");
    EXPECT_EQ(o.entries[1].type, JRNLN_ENTRY_LINK_ITEM);
    EXPECT_EQ(o.entries[1].linkedObjectId, 0x0102);
    EXPECT_EQ(o.entries[1].text, "Sport");
    EXPECT_EQ(o.entries[2].linkedObjectId, 0x0A0B);
    EXPECT_EQ(o.entries[2].text, "Weather");
}

TEST(Journaline, PlainTextWithMarkers) {
    Jml jml;
    // Positions are offsets into the entry text with the markers removed: 0x12 at 0, 0x13 after
    // "Bold" at 4, and 0x14 at the end at 8.
    jml.block(1, "Title").block(3).marker(0x12).raw("Bold").marker(0x13).marker(0x10).raw("next").marker(0x14);
    // Code 4 gives a list item entry. body() does not include its text or the title.
    jml.block(4, "item");
    const tDabJournalineObject o = decode(dabtest::journalineObject(9, 2, jml.bytes), true);
    ASSERT_TRUE(o.valid);
    ASSERT_EQ(o.entries.size(), 3u);
    EXPECT_EQ(o.body(), "Boldnext");
    const auto& c = o.entries[1].dataComponents;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].type, tDabJournalineDataComponent::HIGHLIGHT_START);
    EXPECT_EQ(c[0].position, 0u);  // before any text
    EXPECT_EQ(c[1].type, tDabJournalineDataComponent::HIGHLIGHT_STOP);
    EXPECT_EQ(c[1].position, 4u);
    EXPECT_EQ(c[2].type, tDabJournalineDataComponent::LINE_BREAK);
    EXPECT_EQ(c[3].type, tDabJournalineDataComponent::END_OF_INTRODUCTORY_SECTION);
    EXPECT_EQ(c[3].position, 8u);  // at the end: the full text length
    EXPECT_EQ(o.entries[2].type, JRNLN_ENTRY_LIST_ITEM);
    EXPECT_TRUE(o.entries[2].dataComponents.empty());
}

TEST(Journaline, LinkTargets) {
    struct Case {
        JBytes section;
        uint32_t linkType;
        const char* target;
        const char* label;
    } cases[] = {
        {{3, 2, 'h', 't', 't', 'p', 0, 'L', 'a', 'b'}, 2, "http", "Lab"},
        {{3, 1, 'a', 'b', 'c'}, 1, "", "abc"},  // no terminator: all of it is the label
        {{3, 9, 'x', 0, 'y', 0, 'z'}, 255, "x", "z"},
    };
    // Each section starts with 0x03 and a link type byte. Types 1 and 2 are kept and 9 becomes
    // 255. The target runs to the first zero byte; with two zeros, the middle 'y' is in neither
    // target nor label.
    for (const Case& c : cases) {
        Jml jml;
        jml.block(3, "see").section(c.section).raw("!");
        const tDabJournalineObject o = decode(dabtest::journalineObject(1, 2, jml.bytes), true);
        ASSERT_EQ(o.entries.size(), 1u);
        EXPECT_EQ(o.body(), "see!");
        ASSERT_EQ(o.entries[0].dataComponents.size(), 1u);
        const tDabJournalineDataComponent& link = o.entries[0].dataComponents[0];
        EXPECT_EQ(link.type, tDabJournalineDataComponent::GENERAL_LINK_TARGET);
        // The link sits at offset 3, after "see". The section adds no text, so body() is "see!".
        EXPECT_EQ(link.position, 3u);
        EXPECT_EQ(link.linkType, c.linkType);
        EXPECT_EQ(link.linkTarget, c.target);
        EXPECT_EQ(link.linkLabel, c.label);
    }
}

TEST(Journaline, ContinuedDataSectionAndSkippedKinds) {
    Jml jml;
    jml.block(3, "a");
    // Link target split over a section and its 0x1B continuation.
    jml.bytes.insert(jml.bytes.end(), {0x1A, 2, 3, 0, 'u', 0x1B, 1, 0, 'L'});
    // The first section's three bytes (0x03, link type 0, 'u') and its continuation's two (a zero,
    // then 'L') make one link target. A section starting 0x20 gives no data component.
    jml.section({0x20, 'k', 'e', 'y'});  // key word: not interpreted
    jml.marker(0x1C).marker(0x41).raw("b");  // 0x1C and the byte after it are skipped
    const tDabJournalineObject o = decode(dabtest::journalineObject(1, 2, jml.bytes), true);
    ASSERT_EQ(o.entries.size(), 1u);
    EXPECT_EQ(o.body(), "ab");
    ASSERT_EQ(o.entries[0].dataComponents.size(), 1u);
    EXPECT_EQ(o.entries[0].dataComponents[0].linkTarget, "u");
    EXPECT_EQ(o.entries[0].dataComponents[0].linkLabel, "L");
}

TEST(Journaline, ShortLinkItemKeepsThePreviousLinkId) {
    Jml jml;
    jml.linkItem(0x0304, "first");
    // 0x02 followed by only one byte is too short for an object id. That byte becomes the text,
    // and linkedObjectId keeps the earlier item's value.
    jml.bytes.insert(jml.bytes.end(), {0x02, 'x'});
    const tDabJournalineObject o = decode(dabtest::journalineObject(1, 1, jml.bytes));
    ASSERT_EQ(o.entries.size(), 2u);
    EXPECT_EQ(o.entries[1].linkedObjectId, 0x0304);
    EXPECT_EQ(o.entries[1].text, "x");
}

TEST(Journaline, TruncatedMarkupEndsTheParse) {
    // Each body ends inside markup: a lone 0x1A, a lone 0x1C, a section shorter than its length
    // byte claims, and a 0x1B with no length. The text before it survives and no component is
    // added.
    const JBytes endings[] = {{0x03, 'a', 0x1A}, {0x03, 'a', 0x1C}, {0x03, 'a', 0x1A, 5, 3, 1}, {0x03, 'a', 0x1A, 0, 3, 0x1B}};
    for (const JBytes& body : endings) {
        const tDabJournalineObject o = decode(dabtest::journalineObject(1, 2, body));
        ASSERT_EQ(o.entries.size(), 1u);
        EXPECT_EQ(o.body(), "a");
        EXPECT_TRUE(o.entries[0].dataComponents.empty());
    }
}

TEST(Journaline, LongBlockTextIsCut) {
    const std::string text(tDabJournalineObject::kMaxBlockText + 500, 'w');
    const tDabJournalineObject o = decode(dabtest::journalineObject(1, 2, Jml().block(3, text).bytes));
    // The block text is cut to exactly kMaxBlockText characters.
    EXPECT_EQ(o.body().size(), tDabJournalineObject::kMaxBlockText);
}

TEST(Journaline, CompressedObject) {
    Jml jml;
    jml.block(1, "Headline").block(3, std::string(2000, 'z'));
    // Compressed objects carry method byte 8, reported as "deflate", and inflate back to the same
    // entries.
    const tDabJournalineObject o = decode(dabtest::journalineObject(5, 2, jml.bytes, true), true);
    ASSERT_TRUE(o.valid);
    EXPECT_EQ(o.compressionMethod, 8);
    EXPECT_STREQ(o.compression_str(), "deflate");
    EXPECT_EQ(o.title(), "Headline");
    EXPECT_EQ(o.body(), std::string(2000, 'z'));
}

TEST(Journaline, BrokenOrOversizedCompressionMakesTheObjectInvalid) {
    JBytes truncated = dabtest::journalineObject(5, 2, Jml().block(3, std::string(5000, 'q') + "end").bytes, true);
    // Dropping four bytes cuts the deflate stream short, so inflation fails and the object is
    // invalid.
    truncated.resize(truncated.size() - 4);
    EXPECT_FALSE(decode(truncated).valid);

    // 0x48 sets type 2 and the compression flag, and byte 8 picks deflate; the 0xFF bytes do not
    // inflate, so the object is invalid.
    JBytes garbage = {0, 5, 0x48, 8, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(decode(garbage).valid);

    // A small object that would inflate past the cap.
    JBytes bomb = dabtest::journalineObject(5, 2, JBytes(tDabJournalineObject::kMaxContentBytes + 4096, 'a'), true);
    // Repeated 'a' deflates to under 8 KiB yet would inflate past kMaxContentBytes, which makes
    // the object invalid.
    EXPECT_LT(bomb.size(), 8192u);
    EXPECT_FALSE(decode(bomb).valid);

    // Method 7 is not deflate: the object stays valid with empty content, and compression_str()
    // gives "invalid".
    JBytes otherMethod = {0, 5, 0x48, 7, 0x03, 'x'};
    const tDabJournalineObject o = decode(otherMethod);
    EXPECT_TRUE(o.valid);
    EXPECT_TRUE(o.content.empty());
    EXPECT_STREQ(o.compression_str(), "invalid");
}

TEST(Journaline, ExtendedHeaderIsSkipped) {
    const tBlob info("\0\2\x12\x34", 4);
    JBytes object = {0, 1, 0x40, 0xEE, 0xEE};
    const JBytes body = Jml().block(1, "T").bytes;
    object.insert(object.end(), body.begin(), body.end());
    // With this blob, headerSize becomes 5, so the two 0xEE bytes are skipped before the title
    // block, and headerInformationValue is read as 0x1234.
    const tDabJournalineObject o(&info, object.data(), object.size(), false);
    EXPECT_EQ(o.headerSize, 5);
    EXPECT_EQ(o.headerInformationValue, 0x1234);
    EXPECT_EQ(o.title(), "T");
}
