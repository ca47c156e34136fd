// The Journaline object store: objects written into an XML document, one
// jrnln element per service component, bounded in object size and count.
#include "dab_log.h"
#include "journaline.h"
#include "kt/tXML.h"

namespace {

// Per entry and marker, for their elements and attributes.
constexpr size_t kElementBytes = 16;

// Broadcast text as the document takes it: control characters (which XML
// cannot hold) become '?', text that is no UTF-8 is read as ISO-8859-1.
std::string xmlText(const tString& text) {
    std::string out(text.c_str());
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
    return kt::isUtf8(out) ? out : kt::latin1ToUtf8(out);
}

const char* entryTypeName(teDabJournalineObjectEntryType type) {
    switch (type) {
    case JRNLN_ENTRY_TITLE: return "title";
    case JRNLN_ENTRY_LINK_ITEM: return "linkItem";
    case JRNLN_ENTRY_BODY_TEXT: return "bodyText";
    case JRNLN_ENTRY_LIST_ITEM: return "listItem";
    case JRNLN_ENTRY_LIST_COLUMN: return "listColumn";
    default: return "invalid";
    }
}

const char* componentTypeName(uint32_t type) {
    switch (type) {
    case tDabJournalineDataComponent::ABSOLUTE_TIMEOUT: return "absoluteTimeout";
    case tDabJournalineDataComponent::GENERAL_LINK_TARGET: return "generalLinkTarget";
    case tDabJournalineDataComponent::LINE_BREAK: return "lineBreak";
    case tDabJournalineDataComponent::WORD_BREAK: return "wordBreak";
    case tDabJournalineDataComponent::HIGHLIGHT_START: return "highlightStart";
    case tDabJournalineDataComponent::HIGHLIGHT_STOP: return "highlightStop";
    case tDabJournalineDataComponent::END_OF_INTRODUCTORY_SECTION: return "endOfIntroductarySection";
    default: return "invalid";
    }
}

const char* linkTypeName(uint32_t type) {
    static const char* const names[] = {"jmlObj", "dabUri", "url", "tel", "sms"};
    // Link types 0 to 4 have names; 255 (not given) and any other value give "invalid".
    return type < sizeof names / sizeof names[0] ? names[type] : "invalid";
}

} // namespace

void tDabJournalineDataComponent::addToXml(tXML* xml, const tString& path) const {
    // When the element cannot be added, nothing is written; [last()] then addresses the element
    // just added.
    if (!xml || !xml->AddX(path.c_str(), "dataComponent")) return;
    const tXMLNode node = xml->first("%s/dataComponent[last()]", path.c_str());
    node.setAttrUTF8("type", componentTypeName(type));
    node.setAttrUTF8("idx", tString::fromUInt(position).c_str());
    // Only general link targets carry the link attributes.
    if (type != GENERAL_LINK_TARGET) return;
    node.setAttrUTF8("linkType", linkTypeName(linkType));
    node.setAttrUTF8("linkTarget", xmlText(linkTarget).c_str());
    node.setAttrUTF8("linkLabel", xmlText(linkLabel).c_str());
}

void tDabJournalineObjectEntry::addToXml(tXML* xml, const tString& path) const {
    if (!xml || !xml->AddX(path.c_str(), "obj")) return;
    // [last()] pins the path to the obj just added, so its children and markers land under it and
    // not under an earlier sibling.
    const tString entryPath = path + "/obj[last()]";
    const tXMLNode node = xml->first("%s", entryPath.c_str());
    node.setAttrUTF8("type", entryTypeName(type));
    if (!text.empty()) node.addChildUTF8("content", xmlText(text).c_str());
    if (!dataComponents.empty()) {
        node.addChildUTF8("dataComponents");
        const tString componentsPath = entryPath + "/dataComponents";
        for (const tDabJournalineDataComponent& c : dataComponents) c.addToXml(xml, componentsPath);
    }
    if (type == JRNLN_ENTRY_LINK_ITEM) node.setAttrUTF8("linkedObjId", tString::fromUInt(linkedObjectId).c_str());
}

// An estimate, not the real XML size: each entry and marker counts kElementBytes plus its text.
// One entry of 100 text bytes with two line-break markers gives 16+100+16+16 = 148.
size_t tDabJournalineObject::storedBytes() const {
    size_t bytes = 0;
    for (const tDabJournalineObjectEntry& e : entries) {
        bytes += kElementBytes + e.text.size();
        for (const tDabJournalineDataComponent& c : e.dataComponents)
            bytes += kElementBytes + c.linkTarget.size() + c.linkLabel.size();
    }
    return bytes;
}

int tDabJournalineObject::storeObject(tXML* xml, unsigned sid, unsigned cid) const {
    // Without a document, nothing is written and the call still reports 0.
    if (!xml) return 0;
    if (xml->GetXName("/*") != "dab") {
        dab_log::print(dab_log::LOG_ERR, "jrnl: oid %05d not stored: the document is no dab document", objectId);
        return -1;
    }
    const size_t bytes = storedBytes();
    if (bytes > kMaxStoredObjectBytes) {
        dab_log::print(dab_log::LOG_WARN, "jrnl: oid %05d not stored: %zu bytes, at most %zu", objectId, bytes,
                       kMaxStoredObjectBytes);
        return -1;
    }
    const tString service = tString::sprintfmt("/dab/jrnln[@sid='%u' and @cid='%u']", sid, cid);
    const tString object = service + tString::sprintfmt("/obj[@id='%d']", objectId);
    // Removing the earlier copy first means a new revision neither duplicates the id nor counts
    // toward the limit.
    xml->RemoveNode("%s", object.c_str());
    // Objects are counted across all services. At 512 or more, the first in document order are
    // removed until 511 remain, so the new one makes 512. Services left without objects are
    // removed as well.
    if (xml->GetXCnt("/dab/jrnln/obj") >= int(kMaxStoredObjects)) {
        while (xml->GetXCnt("/dab/jrnln/obj") >= int(kMaxStoredObjects)) xml->RemoveNode("(/dab/jrnln/obj)[1]");
        xml->RemoveNode("/dab/jrnln[not(obj)]");
    }
    // A new service element goes last, so [last()] attaches the attributes to it.
    if (!xml->XExists("%s", service.c_str())) {
        xml->AddX("/dab", "jrnln");
        xml->AddXAttrInt("/dab/jrnln[last()]", "sid", sid);
        xml->AddXAttrInt("/dab/jrnln[last()]", "cid", cid);
    }
    xml->AddX(service.c_str(), "obj");
    // The id is set through [last()] because the object path matches only once @id exists; revIdx
    // and the entries can then use that path.
    xml->AddXAttrInt((service + "/obj[last()]").c_str(), "id", objectId);
    xml->AddXAttrInt(object.c_str(), "revIdx", revisionIndex);
    for (const tDabJournalineObjectEntry& e : entries) e.addToXml(xml, object);
    return 0;
}
