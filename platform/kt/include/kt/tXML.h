#pragma once
// An XML document with XPath queries (printf-style patterns) and writes.
// Parsing never touches the network, substitutes no entities and loads no
// DTD.  Text encoding: the plain getters and setters speak ISO-8859-1 (the
// document's UTF-8 is converted, unmappable characters become '?'); the
// *UTF8 variants pass the document's UTF-8 through unchanged.
#include <cstdint>

#include "kt/tString.h"

class tXML {
public:
    tXML() = default;
    ~tXML();
    tXML(const tXML&) = delete;
    tXML& operator=(const tXML&) = delete;

    bool openFile(const char* path);            // remembers path for SaveFile
    bool parseText(const tString& text);
    bool createRoot(const char* rootName);      // a new document
    bool fileOk() const { return doc_ != nullptr; }
    const tString& fileName() const { return path_; }
    void setFileName(const char* path) { path_ = path; }

    // Prefixes for namespaced documents (e.g. "svg" for the SVG namespace).
    bool registerNamespace(const char* prefix, const char* uri);

    int GetXCnt(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool XExists(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // True when the first match exists and has no text content.
    bool XExistsWithoutContent(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Text of the first match (element content or attribute value).
    tString GetX(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    tString GetXUTF8(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Element name (without prefix) of the first match; empty when none.
    tString GetXName(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Attribute of the first match; empty when the node or attribute is missing.
    tString GetXAttr(const char* attr, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    tString GetXAttrUTF8(const char* attr, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    int64_t GetXAttrIntDef(const char* attr, int64_t def, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    // "true"/"1" or "false"/"0" (any case); def otherwise.
    bool GetXAttrBool(const char* attr, bool def, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    bool hasAttr(const char* attr, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // Every attribute of the first match (values UTF-8) into attrs, which is
    // cleared first; false when nothing matches or the match is no element.
    bool GetXAttrsUTF8(tStringMap& attrs, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    // Appends element name (with text content, may be empty) to the first
    // node parentPath selects.
    bool AddX(const char* parentPath, const char* name, const char* content = "");
    bool AddXUTF8(const char* parentPath, const char* name, const char* content);
    // Set an attribute on the first node path selects.
    bool AddXAttr(const char* path, const char* attr, const char* value);
    bool AddXAttrUTF8(const char* path, const char* attr, const char* value);
    bool AddXAttrInt(const char* path, const char* attr, int64_t value);
    bool AddXAttrBool(const char* path, const char* attr, bool value);  // "true"/"false"
    // Removes every node the path selects; the number removed.
    int RemoveNode(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Writes the document (UTF-8, indented) through a temporary file.
    bool SaveFile(const char* path = nullptr);
    tString toText() const;

    // The libxml2 document, for the few readers that walk the tree.
    void* rawDocument() const { return doc_; }

private:
    void reset();
    void* evalFirst(const char* xpath);  // xmlNode*
    int evalCount(const char* xpath);
    tString textOf(void* node, bool utf8);
    bool setAttr(const char* path, const char* attr, const tString& utf8Value);

    void* doc_ = nullptr;   // xmlDoc*
    void* ctx_ = nullptr;   // xmlXPathContext*
    tString path_;
};

namespace kt {
std::string latin1ToUtf8(const std::string& s);
std::string utf8ToLatin1(const std::string& s);
} // namespace kt
