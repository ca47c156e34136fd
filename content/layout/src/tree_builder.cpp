// Building the element tree from the layout document: entries become
// elements, iterators repeat them once per data node.
#include <algorithm>
#include <cstdio>

#include "CLayout.h"
#include "kt/tXML.h"

namespace {

// Text after key up to the next ";" (or the end); empty when key is missing.
tString iteratorField(const tString& iterator, const char* key) {
    const size_t pos = iterator.find(key);
    if (pos == tString::npos) return tString();
    const size_t start = pos + std::char_traits<char>::length(key);
    const size_t end = iterator.find(';', start);
    return iterator.substr(start, end == tString::npos ? tString::npos : end - start);
}

constexpr int kDefaultIteratorMax = 100000;

}  // namespace

void CLayoutElement::getLayout(tString path) {
    const tString it = m_layoutDoc ? layoutAttr(path, "iterator") : tString();
    if (it.empty()) {
        getLayoutContent(path, 1, tString());
        return;
    }
    const tString dataPath = resolvePath(iteratorField(it, "path:"));
    const tString name = iteratorField(it, "name:");
    const int max = iteratorField(it, "max:").toIntDef(kDefaultIteratorMax);
    const int nodes = (m_metaDoc && !dataPath.empty()) ? m_metaDoc->GetXCnt("%s", dataPath.c_str()) : 0;
    getLayoutContent(path, std::min(max, nodes), name);
}

namespace {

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

void CLayoutElement::getLayoutContent(tString path, int count, const tString& iteratorName) {
    if (!m_layoutDoc || path.empty()) return;

    tStringMap src;
    if (m_layoutDoc->GetXAttrsUTF8(src, "%s/src", path.c_str())) readContentSource(src);
    readBoxAttributes(path);

    const tString entries = path + "/entry[@type]";
    const int n = count > 0 ? m_layoutDoc->GetXCnt("%s", entries.c_str()) : 0;
    for (int repetition = 0; repetition < count; ++repetition) {
        for (int i = 1; i <= n; ++i) {
            const tString childPath = entries + "[" + tString::fromInt(i) + "]";
            const tString type = layoutAttr(childPath, "type");
            if (m_elementBudget && *m_elementBudget <= 0) {
                if (*m_elementBudget == 0)
                    std::printf("layout: more than %d elements, the rest is left out\r\n", kMaxElements);
                *m_elementBudget = -1;
                return;
            }
            CLayoutElement* child =
                createElement(type, m_layoutDoc, m_metaDoc, this, iteratorName, m_canvas);
            if (!child) continue;
            if (m_elementBudget) --*m_elementBudget;
            addElement(child);
            // The child starts with the attributes of its entry just read.
            child->m_attrPath.swap(m_attrPath);
            child->m_attrs.swap(m_attrs);
            child->getLayout(childPath);
            child->retrieveContent(childPath);
            child->dropAttributeCache();
        }
    }
}

tString CLayoutElement::resolvePath(tString path) const {
    static const char kOpen[] = "iterator(";
    const size_t openLength = sizeof(kOpen) - 1;
    size_t start;
    while ((start = path.find(kOpen)) != tString::npos) {
        const size_t close = path.find(')', start + openLength);
        if (close == tString::npos) break;
        const tString name = path.substr(start + openLength, close - start - openLength);
        path.replace(start, close - start + 1, tString::fromInt(getIteratorIndex(name) + 1));
    }
    return path;
}

int CLayoutElement::getIteratorIndex(const tString& name) const {
    for (const CLayoutElement* e = this; e; e = e->m_parent) {
        if (e->m_iteratorName.empty() || e->m_iteratorName != name) continue;
        return e->m_parent ? e->m_parent->getIndex(e) : -1;
    }
    return -1;
}
