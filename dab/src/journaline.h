#pragma once
// One Journaline object (the DAB text news service): its header, the
// optionally deflated body and the entries built from its JML byte code.
// Everything here is broadcast input: every read is bounded by the object,
// inflated bodies by kMaxContentBytes, block texts by kMaxBlockText, data
// sections by kMaxSectionBytes, the entries and markers of one object by
// kMaxEntries and kMaxDataComponents.  An object can also be written into an
// XML document (storeObject), which holds at most kMaxStoredObjects objects
// of at most kMaxStoredObjectBytes each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tString.h"

class tXML;

enum teDabJournalineObjectType : uint8_t {
    JRNLN_MENU = 1,
    JRNLN_PLAIN_TEXT = 2,
    JRNLN_TITLE_ONLY = 3,
    JRNLN_LIST = 4,
    JRNLN_INVALID = 255
};

enum teDabJournalineObjectEntryType : uint8_t {
    JRNLN_ENTRY_TITLE = 1,
    JRNLN_ENTRY_LINK_ITEM = 2,
    JRNLN_ENTRY_BODY_TEXT = 3,
    JRNLN_ENTRY_LIST_ITEM = 4,
    JRNLN_ENTRY_LIST_COLUMN = 5
};

// A marker inside a block text (line break, highlight, link target ...) at
// the text length where it stood.
struct tDabJournalineDataComponent {
    enum : uint32_t {
        ABSOLUTE_TIMEOUT = 1,
        GENERAL_LINK_TARGET = 3,
        LINE_BREAK = 16,
        WORD_BREAK = 17,
        HIGHLIGHT_START = 18,
        HIGHLIGHT_STOP = 19,
        END_OF_INTRODUCTORY_SECTION = 20
    };
    uint32_t type = 0;
    uint32_t position = 0;
    // General link targets only: 0 JML object, 1 DAB URI, 2 URL, 3 telephone,
    // 4 SMS, 255 not given.
    uint32_t linkType = 255;
    tString linkTarget;
    tString linkLabel;

    // Appends a dataComponent element to the element at path.
    void addToXml(tXML* xml, const tString& path) const;
};

struct tDabJournalineObjectEntry {
    teDabJournalineObjectEntryType type = JRNLN_ENTRY_TITLE;
    tString text;
    uint16_t linkedObjectId = 0;  // link items only
    std::vector<tDabJournalineDataComponent> dataComponents;

    // Appends an obj element describing the entry to the element at path.
    void addToXml(tXML* xml, const tString& path) const;
};

class tDabJournalineObject {
public:
    static constexpr size_t kMaxContentBytes = 1u << 20;
    static constexpr size_t kMaxBlockText = 4095;
    static constexpr size_t kMaxSectionBytes = 4096;
    static constexpr size_t kMaxEntries = 1024;
    static constexpr size_t kMaxDataComponents = 4096;
    // One object's texts, link targets and labels, and 16 per entry and
    // marker for its elements.
    static constexpr size_t kMaxStoredObjectBytes = 16u << 10;
    // Objects of all services in one document; the first in document order
    // gives way to a new one.
    static constexpr size_t kMaxStoredObjects = 512;
    static constexpr uint8_t kDeflate = 8;

    tDabJournalineObject(const tBlob* headerInfo, const uint8_t* data, size_t length, bool verbose);

    bool valid = false;
    int objectId = -1;
    teDabJournalineObjectType objectType = JRNLN_INVALID;
    uint8_t staticFlag = 0;
    uint8_t compressionFlag = 0;
    uint8_t revisionIndex = 0;
    uint8_t extendedHeaderSize = 0;
    uint16_t headerInformationValue = 0;
    int headerSize = 3;
    uint8_t compressionMethod = 0;
    tBlob content;
    std::vector<tDabJournalineObjectEntry> entries;

    // The first title / body-text entry's text, or an empty string.
    const tString& title() const;
    const tString& body() const;
    static bool isJmlCode(char c) { return static_cast<unsigned char>(c) < 6; }
    const char* compression_str() const;
    const char* objectType_str() const { return objectType_str(objectType); }
    static const char* objectType_str(teDabJournalineObjectType type);
    void print() const;
    // Writes the object under /dab/jrnln[@sid, @cid] of a document whose root
    // is dab, in place of an earlier copy with its id.  0 when written or no
    // document is given; -1 when the object exceeds kMaxStoredObjectBytes or
    // the document is no dab document (it stays as it was).
    int storeObject(tXML* xml, unsigned sid, unsigned cid) const;
    // What the object takes in the store, as kMaxStoredObjectBytes counts it.
    size_t storedBytes() const;
    void clear();
    bool parseJmlContent(bool verbose);

    // Raw deflate appended to out: 0 on success, a zlib error otherwise
    // (Z_DATA_ERROR also for output beyond kMaxContentBytes, Z_BUF_ERROR for
    // a stream that ends early or stops making progress).
    static int inf(const uint8_t* data, size_t length, tBlob* out);

private:
    const tString& firstText(teDabJournalineObjectEntryType type) const;
    void finalizeBlock(uint8_t type, const tString& text, uint16_t linkId, bool last,
                       std::vector<tDabJournalineDataComponent>* components, bool verbose);

    // Entries, markers and data-section bytes beyond the bounds, dropped.
    size_t droppedEntries_ = 0, droppedComponents_ = 0, droppedSectionBytes_ = 0;
};
