/*
 * Reads and writes the table-driven settings of cfg.xml. cfgReadAttr finds a row's element below
 * /ovra and takes either the attribute or the element's text. It stores the value through the
 * row's ref, turning missing or unreadable values into the row's default. For integers it then
 * cuts the value to the type's width, clamps it and applies fix, in that order. cfgWriteAttrs
 * turns each stored value back into text and places it with cfgElement, which creates any missing
 * elements along a slash-separated path.
 */
#include "config/cfg_section.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/dfi_ovra_log.h"

namespace {

// The setting as a number of its own width, then the reading bounds.
int64_t takeWidth(tCfgType type, int64_t v) {
    // Narrowing comes before clamping in cfgReadAttr, so a U8 read as 300 becomes 44 and only then
    // is held to lo..hi. Other types pass through unchanged.
    switch (type) {
    case tCfgType::Bool: return v != 0;
    case tCfgType::U8: return static_cast<uint8_t>(v);
    case tCfgType::U16: return static_cast<uint16_t>(v);
    case tCfgType::U32: return static_cast<uint32_t>(v);
    case tCfgType::I8: return static_cast<int8_t>(v);
    case tCfgType::I32: return static_cast<int32_t>(v);
    default: return v;
    }
}

// p must point to a variable of exactly the given type. Float and Text are not stored here.
void storeNumber(void* p, tCfgType type, int64_t v) {
    switch (type) {
    case tCfgType::Bool: *static_cast<bool*>(p) = v != 0; break;
    case tCfgType::U8: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); break;
    case tCfgType::U16: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(v); break;
    case tCfgType::U32: *static_cast<uint32_t*>(p) = static_cast<uint32_t>(v); break;
    case tCfgType::I8: *static_cast<int8_t*>(p) = static_cast<int8_t>(v); break;
    case tCfgType::I32: *static_cast<int32_t*>(p) = static_cast<int32_t>(v); break;
    default: break;
    }
}

// Bool is written as "true" or "false", which the reader accepts. Integers are read at their own
// width, so an I8 holding -5 is written as "-5". Text yields an empty string here.
tString numberText(const void* p, tCfgType type) {
    switch (type) {
    case tCfgType::Bool: return *static_cast<const bool*>(p) ? "true" : "false";
    case tCfgType::U8: return tString::fromInt(*static_cast<const uint8_t*>(p));
    case tCfgType::U16: return tString::fromInt(*static_cast<const uint16_t*>(p));
    case tCfgType::U32: return tString::fromInt(*static_cast<const uint32_t*>(p));
    case tCfgType::I8: return tString::fromInt(*static_cast<const int8_t*>(p));
    case tCfgType::I32: return tString::fromInt(*static_cast<const int32_t*>(p));
    case tCfgType::Float: return cfgFloatText(*static_cast<const float*>(p));
    default: return tString();
    }
}

// A row named CFG_TEXT_NODE stands for the element's text rather than for an attribute.
bool isTextNode(const tCfgAttr& a) { return a.name && std::strcmp(a.name, CFG_TEXT_NODE) == 0; }

} // namespace

tString cfgFloatText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

void cfgReadAttr(pk_config& c, tXML& xml, const tCfgAttr& a) {
    // A nameless row only makes the writer create its element; nothing is read for it.
    if (!a.name) return;
    // With needs set, only the first element that carries that attribute is looked at.
    tXMLNode node = a.needs ? xml.first("/ovra/%s[@%s]", a.element, a.needs) : xml.first("/ovra/%s", a.element);
    void* p = a.ref(c);
    // For a text-node row, the element's existence counts as present. Otherwise the attribute
    // itself must exist. A missing value reads as an empty string.
    const bool present = isTextNode(a) ? bool(node) : node.hasAttr(a.name);
    const tString raw = !present ? tString()
                        : isTextNode(a) ? (a.utf8 ? node.textUTF8() : node.text())
                                        : (a.utf8 ? node.attrUTF8(a.name) : node.attr(a.name));
    switch (a.type) {
    case tCfgType::Text: {
        tString& t = *static_cast<tString*>(p);
        // A present but empty text stays empty unless emptyIsDefault is set.
        t = present ? raw : tString(a.textDefault);
        if (t.empty() && a.emptyIsDefault) t = a.textDefault;
        return;
    }
    case tCfgType::Bool: {
        const tString t = raw.trim();
        // Any other text is logged and stored as false. A missing value is false without a log,
        // since fileDefault is not consulted for booleans.
        if (present && t != "true" && t != "1" && t != "false" && t != "0")
            dfi_ovra_log("cfg: %s/@%s \"%s\" is no boolean", a.element, a.name, raw.c_str());
        *static_cast<bool*>(p) = t == "true" || t == "1";
        return;
    }
    case tCfgType::Float: {
        // Missing, unparsable, infinite or out-of-float-range values fall back to fileDefault, for
        // example "1e40", which exceeds FLT_MAX. They are logged only when present.
        double v = raw.toDoubleDef(NAN);
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
            if (present) dfi_ovra_log("cfg: %s/@%s \"%s\" is no number", a.element, a.name, raw.c_str());
            v = a.fileDefault;
        }
        // Clamping applies to the default as well.
        if (a.clamp) v = v < a.lo ? a.lo : v > a.hi ? a.hi : v;
        *static_cast<float*>(p) = static_cast<float>(v);
        return;
    }
    default: {
        const int64_t def = static_cast<int64_t>(a.fileDefault);
        // A parse failure shows only as def coming back. It is logged when present text yields def
        // but is not def's own spelling.
        int64_t v = raw.toInt64Def(def);
        if (present && v == def && raw.trim() != tString::fromInt(def))
            dfi_ovra_log("cfg: %s/@%s \"%s\" is no number", a.element, a.name, raw.c_str());
        v = takeWidth(a.type, v);
        // The bounds are truncated to whole numbers and compared as int64.
        if (a.clamp) v = v < int64_t(a.lo) ? int64_t(a.lo) : v > int64_t(a.hi) ? int64_t(a.hi) : v;
        if (a.fix) v = a.fix(v);
        storeNumber(p, a.type, v);
        return;
    }
    }
}

void cfgReadAttrs(pk_config& c, tXML& xml, const tCfgAttr* attrs, size_t count) {
    for (size_t i = 0; i < count; ++i) cfgReadAttr(c, xml, attrs[i]);
}

// Each path part reuses the first child of that name or appends one. For example,
// "image/gammaCorrection" yields root/image/gammaCorrection and creates both elements when they
// are absent.
tXMLNode cfgElement(const tXMLNode& root, const char* path) {
    tXMLNode node = root;
    tStringList parts;
    parts.separateString(path, "/");
    for (const tString& part : parts) {
        tXMLNode child = node.first("%s", part.c_str());
        node = child ? child : node.addChildUTF8(part.c_str());
    }
    return node;
}

// Rows are written in table order. Rows with utf8 off hold Latin-1 text, which is converted before
// the UTF-8 setters. Attribute rows sharing an element land on the one element cfgElement finds.
void cfgWriteAttrs(pk_config& c, const tXMLNode& root, const tCfgAttr* attrs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const tCfgAttr& a = attrs[i];
        // A nameless row still creates its element, so an empty element such as the speech table's
        // "tafo" appears in the file.
        if (!a.name) {
            cfgElement(root, a.element);
            continue;
        }
        const void* p = a.ref(c);
        tString text = a.type == tCfgType::Text ? *static_cast<const tString*>(p) : numberText(p, a.type);
        if (!a.utf8) text = kt::latin1ToUtf8(text);
        if (isTextNode(a)) {
            // An element holding text is written whole, below its parent.
            const tString path = a.element;
            // A path such as "test/epdcRegTest" splits into parent "test" and child "epdcRegTest".
            // A path without a slash goes straight under root. Each call appends a new child.
            const tXMLNode parent = path.contains("/") ? cfgElement(root, path.strBeforLastChar('/').c_str()) : root;
            const tString name = path.contains("/") ? path.strAfterLastChar('/') : path;
            parent.addChildUTF8(name.c_str(), text.c_str());
            continue;
        }
        cfgElement(root, a.element).setAttrUTF8(a.name, text.c_str());
    }
}
