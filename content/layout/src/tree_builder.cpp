// Building the element tree from the layout document: entries become
// elements, iterators repeat them once per data node.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "CLayout.h"
#include "kt/tXML.h"

namespace {

// Text after key up to the next ";" (or the end); empty when key is missing.
tString iteratorField(const tString& iterator, const char* key) {
    // The key may stand anywhere in the attribute. For "path:/data/dep;name:d;max:3", the key
    // "max:" gives "3" and "name:" gives "d".
    const size_t pos = iterator.find(key);
    if (pos == tString::npos) return tString();
    const size_t start = pos + std::char_traits<char>::length(key);
    const size_t end = iterator.find(';', start);
    // With no ';' after the key, the value runs to the end of the string.
    return iterator.substr(start, end == tString::npos ? tString::npos : end - start);
}

// This cap applies when "max:" is missing or is not a number, as with "max:x". With it, all five
// nodes of a five-node path are repeated.
constexpr int kDefaultIteratorMax = 100000;

}  // namespace

void CLayoutElement::getLayout(const tXMLNode& entry) {
    // An entry without an iterator attribute builds its child entries once, with no iterator name.
    const tString it = entry.attrUTF8("iterator");
    if (it.empty()) {
        getLayoutContent(entry, 1, tString());
        return;
    }
    // The data path may itself hold iterator(name) of an outer iterator. It is resolved against
    // this element's ancestors before the nodes are counted.
    const tString dataPath = resolvePath(iteratorField(it, "path:"));
    const tString name = iteratorField(it, "name:");
    const int max = iteratorField(it, "max:").toIntDef(kDefaultIteratorMax);
    // Without a meta document or a path the node count is 0, so no children are built.
    const int nodes = (m_metaDoc && !dataPath.empty()) ? m_metaDoc->GetXCnt("%s", dataPath.c_str()) : 0;
    // The number of repetitions is the smaller of max and the node count. For example, 5 dep nodes
    // with max:3 give 3 repetitions, and max:0 gives none.
    getLayoutContent(entry, std::min(max, nodes), name);
}

namespace {

// Returns a new element owned by the caller, which passes it to addElement. "space" builds a plain
// CLayoutElement. An unknown or empty type returns nullptr, and the caller skips that entry.
CLayoutElement* createElement(const tString& type, tXML* layoutDoc, tXML* metaDoc,
                              CLayoutElement* parent, const tString& iteratorName,
                              tImageFreetype* canvas) {
    if (type == "column") return new CLayoutColumn(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "row") return new CLayoutRow(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "textRow") return new CLayoutTextRow(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "text") return new CLayoutText(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "space") return new CLayoutElement(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "qr") return new CLayoutQR(layoutDoc, metaDoc, parent, iteratorName, canvas);
    if (type == "picture") return new CLayoutPicture(layoutDoc, metaDoc, parent, iteratorName, canvas);
    return nullptr;
}

}  // namespace

void CLayoutElement::getLayoutContent(const tXMLNode& entry, int count, const tString& iteratorName) {
    if (!m_layoutDoc || !entry) return;

    tStringMap src;
    // The src child's attributes become the content source only when attrsUTF8 reports success.
    if (entry.first("src").attrsUTF8(src)) readContentSource(src);
    readBoxAttributes(entry);

    // The child entries are selected once and reused in every repetition. Entries without a type
    // attribute are never selected.
    const std::vector<tXMLNode> entries = count > 0 ? entry.select("entry[@type]") : std::vector<tXMLNode>();
    for (int repetition = 0; repetition < count; ++repetition) {
        for (const tXMLNode& childEntry : entries) {
            // The budget is shared by the whole tree. When it reaches 0, the message is printed
            // once and the budget is set to -1, so later checks stop building without printing
            // again.
            if (m_elementBudget && *m_elementBudget <= 0) {
                if (*m_elementBudget == 0)
                    std::printf("layout: more than %d elements, the rest is left out\r\n", kMaxElements);
                *m_elementBudget = -1;
                return;
            }
            // Every entry read counts, also one whose type creates nothing:
            // a layout of unknown entries must not escape the limit.
            if (m_elementBudget) --*m_elementBudget;
            // Each child carries this entry's iterator name. Its position among the parent's
            // children then stands for iterator(name).
            CLayoutElement* child =
                createElement(childEntry.attrUTF8("type"), m_layoutDoc, m_metaDoc, this, iteratorName, m_canvas);
            if (!child) continue;
            // The child is added before its own entries are built. This lets getIteratorIndex find
            // it through its parent's getIndex when its paths contain iterator(...).
            addElement(child);
            child->getLayout(childEntry);
            child->retrieveContent(childEntry);
        }
    }
}

// Each "iterator(name)" is replaced by the 1-based position of the ancestor that carries that
// name. The loop searches again after each replacement, so several occurrences are all resolved.
// An unclosed "iterator(" stops the loop and is left as it is.
tString CLayoutElement::resolvePath(tString path) const {
    static const char kOpen[] = "iterator(";
    const size_t openLength = sizeof(kOpen) - 1;
    size_t start;
    while ((start = path.find(kOpen)) != tString::npos) {
        const size_t close = path.find(')', start + openLength);
        if (close == tString::npos) break;
        const tString name = path.substr(start + openLength, close - start - openLength);
        // Example: the third child of an iterating column has index 2, so "/x[iterator(d)]"
        // becomes "/x[3]". A name found on no ancestor gives -1 + 1, that is "/x[0]".
        path.replace(start, close - start + 1, tString::fromInt(getIteratorIndex(name) + 1));
    }
    return path;
}

// Walks from this element up through its parents to the first one carrying the name, and returns
// that element's index within its own parent. Every element built in a repetition carries the
// name, so positions count all entries of all repetitions.
int CLayoutElement::getIteratorIndex(const tString& name) const {
    for (const CLayoutElement* e = this; e; e = e->m_parent) {
        if (e->m_iteratorName.empty() || e->m_iteratorName != name) continue;
        // A matching element with no parent gives -1.
        return e->m_parent ? e->m_parent->getIndex(e) : -1;
    }
    return -1;
}
