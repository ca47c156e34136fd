#pragma once
// One section of cfg.xml: its reader, its writer and, for the plain ones,
// the table of attributes that drives both.  A row names the setting's
// place in the file, its place in the store, its file default and the
// bounds its reader applies, so reader, writer and defaults cannot drift.
//
// Adding a section: a file holding its table and tCfgSection, and one line
// in cfg_sections.cpp.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "kt/tXML.h"

enum class tCfgType { Bool, U8, U16, U32, I8, I32, Float, Text };

template <typename T> constexpr tCfgType cfgTypeOf();
template <> constexpr tCfgType cfgTypeOf<bool>() { return tCfgType::Bool; }
template <> constexpr tCfgType cfgTypeOf<uint8_t>() { return tCfgType::U8; }
template <> constexpr tCfgType cfgTypeOf<uint16_t>() { return tCfgType::U16; }
template <> constexpr tCfgType cfgTypeOf<uint32_t>() { return tCfgType::U32; }
template <> constexpr tCfgType cfgTypeOf<int8_t>() { return tCfgType::I8; }
template <> constexpr tCfgType cfgTypeOf<int32_t>() { return tCfgType::I32; }
template <> constexpr tCfgType cfgTypeOf<float>() { return tCfgType::Float; }
template <> constexpr tCfgType cfgTypeOf<tString>() { return tCfgType::Text; }

struct tCfgAttr {
    const char* element;          // below "/ovra/", e.g. "tts" or "image/gammaCorrection"
    const char* name;             // attribute; CFG_TEXT_NODE: the element's text
    tCfgType type;
    void* (*ref)(pk_config&);     // the setting in the store
    double fileDefault = 0;       // numbers: taken when missing or unreadable
    const char* textDefault = ""; // texts: taken when missing
    bool clamp = false;           // after taking the type's width, keep lo..hi
    double lo = 0, hi = 0;
    bool utf8 = false;            // texts through the UTF-8 functions
    bool emptyIsDefault = false;  // an empty text takes textDefault too
    const char* needs = nullptr;  // read only from an element carrying that attribute
    int64_t (*fix)(int64_t) = nullptr;  // a reading rule beyond bounds
    unsigned flags = 0;           // for the section's own use
};

constexpr const char* CFG_TEXT_NODE = ".";

#define CFG_REF(expr) [](pk_config& c) -> void* { return &cfgValues(c).expr; }
#define CFG_TYPE(expr) cfgTypeOf<decltype(std::declval<tCfgValues&>().expr)>()
// A setting read and written as found (numbers with a file default).
#define CFG_ROW(element, name, expr, def) tCfgAttr{element, name, CFG_TYPE(expr), CFG_REF(expr), def}
// A number kept within lo..hi after its type's width is taken.
#define CFG_CLAMPED(element, name, expr, def, lo, hi) \
    tCfgAttr{element, name, CFG_TYPE(expr), CFG_REF(expr), def, "", true, lo, hi}
// A text; utf8 selects the UTF-8 attribute functions.
#define CFG_TEXT(element, name, expr, def, utf8) \
    tCfgAttr{element, name, tCfgType::Text, CFG_REF(expr), 0, def, false, 0, 0, utf8}

struct tCfgSection {
    const char* name;
    int readStep;  // sections are read in ascending steps (equal steps in list order)
    const tCfgAttr* attrs;
    size_t attrCount;
    // Own reader and writer; null: the table alone is read or written.
    void (*read)(pk_config& c, tXML& xml, const tCfgSection& self);
    void (*write)(pk_config& c, const tXMLNode& root, const tCfgSection& self);
};

// Every section in the order of the written file.
const tCfgSection* const* cfgSections(size_t* count);

// The table of a section (or a part of it) read from or written to the file.
void cfgReadAttrs(pk_config& c, tXML& xml, const tCfgAttr* attrs, size_t count);
void cfgReadAttr(pk_config& c, tXML& xml, const tCfgAttr& attr);
void cfgWriteAttrs(pk_config& c, const tXMLNode& root, const tCfgAttr* attrs, size_t count);
// The element below root that path names, created (with its parents) when missing.
tXMLNode cfgElement(const tXMLNode& root, const char* path);
tString cfgFloatText(double v);

// The option tables: the store's initial options.
void cfgOptionsInitial(tCfgValues& v);
