/*
 * Converts pk_messageEvent records to and from an XML document rooted at "events". Each record is
 * one "event" element: numeric fields become decimal attributes, the text becomes the element's
 * own text, and each sub-event becomes a "subEvent" child. readEventsXml expects that same shape,
 * so writer and reader must change together.
 */
#include "core/events_file.h"

#include "kt/tXML.h"

tString eventsToXml(const std::vector<pk_messageEvent>& events) {
    tXML xml;
    xml.createRoot("events");
    const tXMLNode root = xml.first("/events");
    for (const pk_messageEvent& e : events) {
        // The text goes in before the sub-events: an element with text of
        // its own is written without indentation, so the text reads back
        // unchanged.
        const tXMLNode node = root.addChildUTF8("event", e.text.c_str());
        node.setAttrUTF8("first", tString::fromUInt(e.first).c_str());
        node.setAttrUTF8("last", tString::fromUInt(e.last).c_str());
        node.setAttrUTF8("id", tString::fromUInt(e.id).c_str());
        node.setAttrUTF8("type", tString::fromUInt(e.type).c_str());
        node.setAttrUTF8("cat", tString::fromUInt(e.cat).c_str());
        node.setAttrUTF8("occ", tString::fromUInt(e.occ).c_str());
        node.setAttrUTF8("refImage", e.refImage.c_str());
        for (const tString& line : e.subEvents) node.addChildUTF8("subEvent", line.c_str());
    }
    return xml.toText();
}

namespace {

// Falls back to def for negative or too large values instead of wrapping: "-1" and "4294967296"
// both give def.
uint32_t attrU32(const tXMLNode& node, const char* name, uint32_t def) {
    const int64_t v = node.attrIntDef(name, def);
    return (v < 0 || v > int64_t(UINT32_MAX)) ? def : uint32_t(v);
}

// Only the element's own text nodes: the sub-events are children of it.
tString ownText(const tXMLNode& node) {
    tString text;
    // Joins every direct text node in order, so text split up by subEvent children comes back as
    // one string.
    for (const tXMLNode& t : node.select("text()")) text += t.textUTF8();
    return text;
}

} // namespace

bool readEventsXml(const tString& text, std::vector<pk_messageEvent>& out) {
    tXML xml;
    if (!xml.parseText(text)) return false;
    // Events lacking any of the six numeric attributes are skipped. Results are appended to out,
    // which is not cleared, and false means only that the text did not parse.
    for (const tXMLNode& node : xml.select("/events/event[@first and @last and @id and @cat and @type and @occ]")) {
        pk_messageEvent e;
        e.first = attrU32(node, "first", 0);
        e.last = attrU32(node, "last", 0);
        e.id = attrU32(node, "id", 0);
        // type keeps the low 16 bits, so 70000 becomes 4464; cat keeps the low 8 bits, so 300
        // becomes 44. occ falls back to 1 only for out-of-range values, since the attribute is
        // required.
        e.type = uint16_t(attrU32(node, "type", 0));
        e.cat = uint8_t(node.attrIntDef("cat", 0) & 0xff);
        e.occ = attrU32(node, "occ", 1);
        e.refImage = node.attrUTF8("refImage");
        e.text = ownText(node);
        for (const tXMLNode& sub : node.select("subEvent")) {
            // Sub-events beyond kMaxSubEvents are dropped.
            if (e.subEvents.size() >= pk_messageEvent::kMaxSubEvents) break;
            e.subEvents.push_back(sub.textUTF8());
        }
        out.push_back(std::move(e));
    }
    return true;
}
