// Where a box's content comes from: a path into the data document (its text
// or an attribute), a literal value, a value map ("switch") and finally the
// layout parameters.
#include "CLayoutElement.h"
#include "kt/tXML.h"

namespace {

tString valueOf(const tStringMap& attrs, const char* name) {
    const auto it = attrs.find(name);
    return it == attrs.end() ? tString() : it->second;
}

}  // namespace

void CLayoutElement::readContentSource(const tStringMap& src) {
    tString dataPath = valueOf(src, "path");
    if (!dataPath.empty()) {
        const tString attribute = valueOf(src, "attribute");
        dataPath = resolvePath(dataPath);
        if (!m_metaDoc) m_content.clear();
        else if (!attribute.empty())
            m_content = m_metaDoc->GetXAttrUTF8(attribute.c_str(), "%s[@%s]", dataPath.c_str(),
                                                attribute.c_str());
        else
            m_content = m_metaDoc->GetXUTF8("%s", dataPath.c_str());
    } else {
        const tString value = valueOf(src, "value");
        if (!value.empty()) m_content = value;
    }

    const tString map = valueOf(src, "switch");
    if (!map.empty()) {
        tStringList items;
        items.separateString(map, ";");
        for (const tString& item : items) {
            const size_t colon = item.find(':');
            if (colon == tString::npos) continue;
            if (item.compare(0, colon, m_content) == 0) {
                m_content = item.substr(colon + 1);
                break;
            }
        }
    }
    m_content = getParameterValue(m_content);
}
