#pragma once
// An XML document with XPath queries (printf-style patterns) and writes.
// Parsing never touches the network, substitutes no entities and loads no
// DTD.  Text encoding: the plain getters and setters speak ISO-8859-1 (the
// document's UTF-8 is converted, unmappable characters become '?'); the
// *UTF8 variants pass the document's UTF-8 through unchanged.
//
// Lists are walked once: select() gives the nodes a path selects, and each
// node answers its own attributes, text and paths relative to itself.  A
// positional query per item ("item[%d]") walks the list again for every
// item, which a long list turns into minutes.
//
//   for (const tXMLNode& dep : xml.select("/dpi/departures/departure"))
//       use(dep.attrUTF8("lineShort"), dep.first("via").textUTF8());
#include <cstdint>
#include <vector>

#include "kt/tString.h"

class tXML;

// One node of a tXML document (element, attribute or text).  A default node
// is null and answers every question empty.  Valid while its document lives
// unchanged; like the document itself, used by one thread at a time.
class tXMLNode {
public:
    tXMLNode() = default;
    explicit operator bool() const { return node_ != nullptr; }

    // Element name without prefix; empty for a null node.
    tString name() const;
    // Text content (element content or attribute value).
    tString text() const;
    tString textUTF8() const;
    // An attribute of an element; empty when the node or attribute is missing.
    tString attr(const char* name) const;
    tString attrUTF8(const char* name) const;
    bool hasAttr(const char* name) const;
    int64_t attrIntDef(const char* name, int64_t def) const;
    // Every attribute (values UTF-8) into attrs, which is cleared first;
    // false for a null node or one that is no element.
    bool attrsUTF8(tStringMap& attrs) const;

    // Paths relative to this node ("entry[@type]", "Perlgr/PSWeg/Perle",
    // "descendant::*[@idnr='x']"); registered prefixes apply.  Absolute
    // paths work as on the document.  A null node selects nothing.
    std::vector<tXMLNode> select(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    tXMLNode first(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

    // Writing a list item by item without looking it up again: appends
    // element name (with UTF-8 text content, may be empty) to this element
    // and gives it; null when this is no element.
    tXMLNode addChildUTF8(const char* name, const char* content = "") const;
    // Sets an attribute (UTF-8) of this element; false when it is none.
    bool setAttrUTF8(const char* attr, const char* value) const;
    // Replaces the content of this element by the text, taken as it is (no
    // markup, no entities).  Text that is no valid UTF-8 is read as
    // ISO-8859-1.  False when this is no element.
    bool setTextUTF8(const tString& text) const;

private:
    friend class tXML;
    tXMLNode(tXML* doc, void* node) : doc_(doc), node_(node) {}

    tXML* doc_ = nullptr;   // evaluates the relative paths
    void* node_ = nullptr;  // xmlNode*
};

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

    // Every node the path selects, in document order; empty when none (or
    // when the path selects no nodes, as "count(...)" does).
    std::vector<tXMLNode> select(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The first node the path selects; null when none.
    tXMLNode first(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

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
    // The document as text in that encoding (named in its declaration).
    tString toText(const char* encoding = "UTF-8") const;

    // The libxml2 document, for the few readers that walk the tree.
    void* rawDocument() const { return doc_; }

private:
    friend class tXMLNode;

    void reset();
    // Evaluates xpath with contextNode (xmlNode*, null: none) as the
    // context; the result is an xmlXPathObject* the caller frees, or null.
    void* eval(void* contextNode, const char* xpath);
    std::vector<tXMLNode> selectFrom(void* contextNode, const char* xpath);
    void* evalFirst(const char* xpath, void* contextNode = nullptr);  // xmlNode*
    int evalCount(const char* xpath);
    bool setAttr(const char* path, const char* attr, const tString& utf8Value);

    void* doc_ = nullptr;   // xmlDoc*
    void* ctx_ = nullptr;   // xmlXPathContext*
    tString path_;
};

namespace kt {
std::string latin1ToUtf8(const std::string& s);
std::string utf8ToLatin1(const std::string& s);
// True when s (up to its first zero byte) is valid UTF-8.
bool isUtf8(const std::string& s);
} // namespace kt
