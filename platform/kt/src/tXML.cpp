/*
 * Wraps a libxml2 document and its XPath context in tXML and hands out tXMLNode handles pointing
 * into that document. Queries take printf-style XPath, which KT_FORMAT expands, and run through
 * eval. Results are copied out as nodes, text or attributes before the libxml2 result object is
 * freed. Text and attribute getters return Latin-1 unless the name ends in UTF8; the setters
 * convert Latin-1 input to UTF-8 on the way in. Each open or parse starts with reset(), so node
 * handles from the earlier document must not be used afterwards.
 */
#include "kt/tXML.h"

#include "kt/log.h"
#include "kt/tFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

// NONET stops the parser from fetching anything over the network, and NOCDATA turns CDATA sections
// into plain text so content reads the same either way.
const int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// Measures with a copy first, because a va_list cannot be consumed twice, then formats into a
// buffer with room for the terminating NUL.
tString vformat(const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    tString r;
    if (n > 0) {
        r.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&r[0], r.size(), fmt, ap);
        r.resize(static_cast<size_t>(n));
    }
    return r;
}

#define KT_FORMAT(var, fmt)        \
    va_list ap_;                   \
    va_start(ap_, fmt);            \
    tString var = vformat(fmt, ap_); \
    va_end(ap_)

xmlDocPtr D(void* p) { return static_cast<xmlDocPtr>(p); }
xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }
xmlXPathContextPtr C(void* p) { return static_cast<xmlXPathContextPtr>(p); }

// Silences libxml2's generic error printer; failures are reported by us.
void quietErrors(void*, const char*, ...) {}

// libxml2 keeps its error handler per thread: the thread-default handler is
// what every thread starting later gets, the plain one is this thread's.
struct XmlInit {
    // Runs once during static initialisation, before main and before any thread of this program
    // parses XML.
    XmlInit() {
        xmlInitParser();
        xmlThrDefSetGenericErrorFunc(nullptr, quietErrors);
        xmlSetGenericErrorFunc(nullptr, quietErrors);
    }
} xmlInitOnce;

} // namespace

namespace kt {

bool isUtf8(const std::string& s) { return xmlCheckUTF8(reinterpret_cast<const unsigned char*>(s.c_str())) != 0; }

// Each byte is taken as a Latin-1 code point. Bytes from 0x80 become two UTF-8 bytes, for example
// 0xE9 becomes 0xC3 0xA9.
std::string latin1ToUtf8(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x80) r += static_cast<char>(c);
        else {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

// Only two-byte sequences with a lead byte below 0xC4 encode U+0080..U+00FF, which Latin-1 can
// hold. For example, 0xC3 0xA9 becomes ((0x03<<6)|0x29) = 0xE9. Longer sequences and stray bytes
// become '?', and a truncated sequence at the end ends the output with '?'.
std::string utf8ToLatin1(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { r += static_cast<char>(c); ++i; continue; }
        size_t len = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
        if (i + len > s.size()) { r += '?'; break; }
        if (len == 2 && c < 0xC4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            r += static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F));
        } else {
            r += '?';
        }
        i += len;
    }
    return r;
}

} // namespace kt

namespace {

// xmlNodeGetContent concatenates the text of all descendants and returns a copy that must be
// released with xmlFree.
tString textOf(void* node, bool utf8) {
    if (!node) return tString();
    xmlChar* c = xmlNodeGetContent(N(node));
    tString r = c ? tString(reinterpret_cast<const char*>(c)) : tString();
    if (c) xmlFree(c);
    return utf8 ? r : tString(kt::utf8ToLatin1(r));
}

tString nameOf(void* node) {
    xmlNodePtr n = N(node);
    return n && n->name ? tString(reinterpret_cast<const char*>(n->name)) : tString();
}

bool attrOf(void* node, const char* attr, tString& out) {
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE) return false;
    xmlChar* v = xmlGetProp(n, BAD_CAST attr);
    if (!v) return false;
    out = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return true;
}

int64_t attrIntOf(void* node, const char* attr, int64_t def) {
    tString v;
    return attrOf(node, attr, v) ? v.toInt64Def(def) : def;
}

// Clears attrs first, so a missing node or non-element leaves it empty and returns false.
bool attrsOf(void* node, tStringMap& attrs) {
    attrs.clear();
    xmlNodePtr n = N(node);
    if (!n || n->type != XML_ELEMENT_NODE) return false;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        tString v;
        if (attrOf(n, reinterpret_cast<const char*>(a->name), v))
            attrs.emplace(reinterpret_cast<const char*>(a->name), v);
    }
    return true;
}

} // namespace

tXML::~tXML() { reset(); }

// The context refers to the document, so it is freed first.
void tXML::reset() {
    if (ctx_) xmlXPathFreeContext(C(ctx_));
    if (doc_) xmlFreeDoc(D(doc_));
    ctx_ = doc_ = nullptr;
}

bool tXML::openFile(const char* path) {
    reset();
    path_ = path ? path : "";
    xmlDocPtr d = xmlReadFile(path_.c_str(), nullptr, kParseOptions);
    if (!d) {
        const xmlError* e = xmlGetLastError();
        kt::logf("xml: cannot read %s: %s", path_.c_str(), e && e->message ? e->message : "not well-formed");
        return false;
    }
    doc_ = d;
    ctx_ = xmlXPathNewContext(d);
    return true;
}

bool tXML::parseText(const tString& text) {
    reset();
    xmlDocPtr d = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions);
    if (!d) {
        const xmlError* e = xmlGetLastError();
        kt::logf("xml: cannot parse text: %s", e && e->message ? e->message : "not well-formed");
        return false;
    }
    doc_ = d;
    ctx_ = xmlXPathNewContext(d);
    return true;
}

bool tXML::createRoot(const char* rootName) {
    reset();
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST rootName);
    xmlDocSetRootElement(d, root);
    doc_ = d;
    ctx_ = xmlXPathNewContext(d);
    return true;
}

bool tXML::registerNamespace(const char* prefix, const char* uri) {
    return ctx_ && xmlXPathRegisterNs(C(ctx_), BAD_CAST prefix, BAD_CAST uri) == 0;
}

// Returns an xmlXPathObject the caller must free with xmlXPathFreeObject, or null on a syntax
// error or without a document. The context node is set only for this evaluation, so a null
// contextNode evaluates relative paths from the document itself.
void* tXML::eval(void* contextNode, const char* xpath) {
    if (!ctx_) return nullptr;
    xmlXPathContextPtr c = C(ctx_);
    c->node = N(contextNode);
    xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST xpath, c);
    c->node = nullptr;
    return o;
}

namespace {

// The nodes of a result that outlive it: namespace nodes are copies that
// libxml2 frees with the result, so they are left out.
template <typename Visit>
void eachLastingNode(xmlXPathObjectPtr o, Visit visit) {
    // Stops as soon as visit returns false, which evalFirst uses to take just the first node.
    if (!o || o->type != XPATH_NODESET || !o->nodesetval) return;
    for (int i = 0; i < o->nodesetval->nodeNr; ++i) {
        xmlNodePtr n = o->nodesetval->nodeTab[i];
        if (n && n->type != XML_NAMESPACE_DECL && !visit(n)) return;
    }
}

} // namespace

std::vector<tXMLNode> tXML::selectFrom(void* contextNode, const char* xpath) {
    std::vector<tXMLNode> nodes;
    auto* o = static_cast<xmlXPathObjectPtr>(eval(contextNode, xpath));
    if (!o) return nodes;
    if (o->type == XPATH_NODESET && o->nodesetval) nodes.reserve(static_cast<size_t>(o->nodesetval->nodeNr));
    eachLastingNode(o, [&](xmlNodePtr n) {
        nodes.push_back(tXMLNode(this, n));
        return true;
    });
    xmlXPathFreeObject(o);
    return nodes;
}

void* tXML::evalFirst(const char* xpath, void* contextNode) {
    auto* o = static_cast<xmlXPathObjectPtr>(eval(contextNode, xpath));
    if (!o) return nullptr;
    xmlNodePtr first = nullptr;
    eachLastingNode(o, [&](xmlNodePtr n) {
        first = n;
        return false;
    });
    xmlXPathFreeObject(o);
    return first;
}

// A node set gives its size, and a number result such as count(...) gives its value if it lies
// between 0 and 1e9. Other result types give 0.
int tXML::evalCount(const char* xpath) {
    auto* o = static_cast<xmlXPathObjectPtr>(eval(nullptr, xpath));
    if (!o) return 0;
    int n = 0;
    if (o->type == XPATH_NODESET && o->nodesetval) n = o->nodesetval->nodeNr;
    else if (o->type == XPATH_NUMBER && o->floatval >= 0 && o->floatval <= 1e9)
        n = static_cast<int>(o->floatval);  // count(...) and friends; NaN and infinities give 0
    xmlXPathFreeObject(o);
    return n;
}

std::vector<tXMLNode> tXML::select(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return selectFrom(nullptr, p.c_str());
}

tXMLNode tXML::first(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return tXMLNode(this, evalFirst(p.c_str()));
}

int tXML::GetXCnt(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return evalCount(p.c_str());
}

bool tXML::XExists(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return evalFirst(p.c_str()) != nullptr;
}

// True for an existing node whose combined descendant text is empty, for example <a/> or
// <a><b/></a>.
bool tXML::XExistsWithoutContent(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    void* n = evalFirst(p.c_str());
    return n && textOf(n, true).empty();
}

tString tXML::GetX(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return textOf(evalFirst(p.c_str()), false);
}

tString tXML::GetXUTF8(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return textOf(evalFirst(p.c_str()), true);
}

tString tXML::GetXName(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return nameOf(evalFirst(p.c_str()));
}

tString tXML::GetXAttr(const char* attr, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    tString v;
    attrOf(evalFirst(p.c_str()), attr, v);
    return kt::utf8ToLatin1(v);
}

tString tXML::GetXAttrUTF8(const char* attr, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    tString v;
    attrOf(evalFirst(p.c_str()), attr, v);
    return v;
}

bool tXML::GetXAttrsUTF8(tStringMap& attrs, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return attrsOf(evalFirst(p.c_str()), attrs);
}

int64_t tXML::GetXAttrIntDef(const char* attr, int64_t def, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    return attrIntOf(evalFirst(p.c_str()), attr, def);
}

bool tXML::GetXAttrBool(const char* attr, bool def, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    tString v;
    if (!attrOf(evalFirst(p.c_str()), attr, v)) return def;
    // Accepts "true", "1", "false" and "0" in any case and with surrounding blanks; any other
    // value gives def.
    tString l = v.trim().toLower();
    if (l == "true" || l == "1") return true;
    if (l == "false" || l == "0") return false;
    return def;
}

bool tXML::hasAttr(const char* attr, const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    tString v;
    return attrOf(evalFirst(p.c_str()), attr, v);
}

tString tXMLNode::name() const { return nameOf(node_); }
tString tXMLNode::text() const { return textOf(node_, false); }
tString tXMLNode::textUTF8() const { return textOf(node_, true); }

tString tXMLNode::attr(const char* name) const { return kt::utf8ToLatin1(attrUTF8(name)); }

tString tXMLNode::attrUTF8(const char* name) const {
    tString v;
    attrOf(node_, name, v);
    return v;
}

bool tXMLNode::hasAttr(const char* name) const {
    tString v;
    return attrOf(node_, name, v);
}

int64_t tXMLNode::attrIntDef(const char* name, int64_t def) const { return attrIntOf(node_, name, def); }

bool tXMLNode::attrsUTF8(tStringMap& attrs) const { return attrsOf(node_, attrs); }

std::vector<tXMLNode> tXMLNode::select(const char* fmt, ...) const {
    if (!node_) return {};
    KT_FORMAT(p, fmt);
    return doc_->selectFrom(node_, p.c_str());
}

tXMLNode tXMLNode::first(const char* fmt, ...) const {
    if (!node_) return tXMLNode();
    KT_FORMAT(p, fmt);
    return tXMLNode(doc_, doc_->evalFirst(p.c_str(), node_));
}

tXMLNode tXMLNode::addChildUTF8(const char* name, const char* content) const {
    xmlNodePtr parent = N(node_);
    if (!parent || parent->type != XML_ELEMENT_NODE) return tXMLNode();
    xmlNodePtr n = xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
    if (!n) return tXMLNode();
    // Without content the element stays empty, with no text child.
    if (content && *content) xmlNodeAddContent(n, BAD_CAST content);  // escapes markup
    return tXMLNode(doc_, n);
}

bool tXMLNode::setAttrUTF8(const char* attr, const char* value) const {
    xmlNodePtr n = N(node_);
    if (!n || n->type != XML_ELEMENT_NODE) return false;
    return xmlSetProp(n, BAD_CAST attr, BAD_CAST(value ? value : "")) != nullptr;
}

bool tXMLNode::setTextUTF8(const tString& text) const {
    xmlNodePtr n = N(node_);
    if (!n || n->type != XML_ELEMENT_NODE) return false;
    // Text that is already valid UTF-8, which includes pure ASCII, is kept as is; anything else is
    // taken as Latin-1 and converted. Clearing the content first removes every child before the
    // new text is added.
    const std::string utf8 = kt::isUtf8(text) ? std::string(text.c_str()) : kt::latin1ToUtf8(text.c_str());
    xmlNodeSetContent(n, nullptr);
    xmlNodeAddContent(n, BAD_CAST utf8.c_str());
    return true;
}

bool tXML::AddXUTF8(const char* parentPath, const char* name, const char* content) {
    return static_cast<bool>(tXMLNode(this, evalFirst(parentPath)).addChildUTF8(name, content));
}

bool tXML::AddX(const char* parentPath, const char* name, const char* content) {
    std::string u = kt::latin1ToUtf8(content ? content : "");
    return AddXUTF8(parentPath, name, u.c_str());
}

bool tXML::setAttr(const char* path, const char* attr, const tString& utf8Value) {
    return tXMLNode(this, evalFirst(path)).setAttrUTF8(attr, utf8Value.c_str());
}

bool tXML::AddXAttr(const char* path, const char* attr, const char* value) {
    return setAttr(path, attr, kt::latin1ToUtf8(value ? value : ""));
}

bool tXML::AddXAttrUTF8(const char* path, const char* attr, const char* value) {
    return setAttr(path, attr, value ? value : "");
}

bool tXML::AddXAttrInt(const char* path, const char* attr, int64_t value) {
    return setAttr(path, attr, tString::fromInt(value));
}

bool tXML::AddXAttrBool(const char* path, const char* attr, bool value) {
    return setAttr(path, attr, value ? "true" : "false");
}

// Runs through the matches last to first. The node set is in document order, so descendants are
// freed before their ancestors and no freed node is visited again. The root element is never
// removed, and only actually removed nodes are counted.
int tXML::RemoveNode(const char* fmt, ...) {
    KT_FORMAT(p, fmt);
    if (!ctx_) return 0;
    xmlXPathObjectPtr o = xmlXPathEvalExpression(BAD_CAST p.c_str(), C(ctx_));
    if (!o) return 0;
    int removed = 0;
    if (o->type == XPATH_NODESET && o->nodesetval) {
        for (int i = o->nodesetval->nodeNr - 1; i >= 0; --i) {
            xmlNodePtr n = o->nodesetval->nodeTab[i];
            if (!n || n->type == XML_NAMESPACE_DECL || n == xmlDocGetRootElement(D(doc_))) continue;
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            ++removed;
        }
    }
    xmlXPathFreeObject(o);
    return removed;
}

tString tXML::toText(const char* encoding) const {
    if (!doc_) return tString();
    xmlChar* mem = nullptr;
    int len = 0;
    // The final 1 asks libxml2 to indent the output.
    xmlDocDumpFormatMemoryEnc(D(doc_), &mem, &len, encoding, 1);
    tString r = mem ? tString(reinterpret_cast<const char*>(mem), static_cast<size_t>(len)) : tString();
    if (mem) xmlFree(mem);
    return r;
}

bool tXML::SaveFile(const char* path) {
    // Without an explicit path it writes to the path last given to openFile. It fails when neither
    // exists or no document is loaded.
    const char* target = (path && *path) ? path : path_.c_str();
    if (!doc_ || !*target) return false;
    tString text = toText();
    return tFile::writeFileAtomic(target, text.data(), text.size());
}
