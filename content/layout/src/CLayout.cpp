// The layout document frame: both documents, the directories, the
// parameters and the root of the element tree.
#include "CLayout.h"

#include <cstdio>

#include "draw_clip.h"
#include "kt/tXML.h"
#include "tImageFreetype.h"

// Builds the root box, which has no parent, so the base constructor gets null documents and no
// budget; both documents are created here. A layout that fails to load is only reported, and
// construction goes on with whatever the documents hold.
CLayout::CLayout(const tString& imageDir, const tString& fontDir, const tString& layoutFile,
                 const tString& metaFile, tImageFreetype* canvas)
    : CLayoutElement(nullptr, nullptr, nullptr, tString(), canvas),
      m_imageDir(imageDir.completePath()),
      m_fontDir(fontDir.completePath()) {
    // The base constructor left the budget null because the root has no parent. Each element
    // constructed with a parent copies the parent's pointer, so a tree under this root shares this
    // m_budget.
    m_elementBudget = &m_budget;
    m_layoutDoc = new tXML;
    m_metaDoc = new tXML;

    const bool layoutOk = m_layoutDoc->openFile(layoutFile.c_str());
    tString metaName = metaFile;
    bool metaNameOk = true;
    if (metaName.empty()) {
        // The data document lies next to the layout, never outside its directory.
        const tString src = m_layoutDoc->GetXAttrUTF8("src", "/xLayout/metaData");
        // An empty src fails this check too, so no meta document is opened. Only a non-empty
        // refused name is reported here.
        metaNameOk = layoutRelativePathOk(src);
        if (!metaNameOk && !src.empty())
            std::printf("layout: meta file name refused '%s'\r\n", src.c_str());
        metaName = layoutFile.cutFilePath().completePath() + src;
    }
    // The short-circuit keeps a refused name from ever reaching openFile.
    const bool metaOk = metaNameOk && m_metaDoc->openFile(metaName.c_str());

    if (!layoutOk) std::printf("layout: layout load error '%s'\r\n", layoutFile.c_str());
    if (!metaOk) std::printf("layout: meta load error '%s'\r\n", metaName.c_str());

    if (m_canvas) {
        m_canvas->setAlignment(HOR_ALIGN_LEFT, VER_ALIGN_TOP);
        m_canvas->setWhite();
    }

    // Only parameter nodes carrying both attributes count. The list keeps every one in document
    // order, duplicates included, while lookups go through the map.
    for (const tXMLNode& node : m_layoutDoc->select("/xLayout/parameter[@name and @value]")) {
        tLayoutParameter p;
        p.name = node.attrUTF8("name");
        p.value = node.attrUTF8("value");
        m_parameterValues.emplace(p.name, p.value);
        m_parameters.push_back(p);
    }

    // Runs after the parameter map is filled, so any getParameterValue call made while building
    // the tree already sees the parameters.
    getLayout(m_layoutDoc->first("/xLayout"));
}

// Children are deleted before the documents they were built from; the base destructor's later
// clearElements finds an empty list.
CLayout::~CLayout() {
    clearElements();
    delete m_layoutDoc;
    delete m_metaDoc;
}

// An unknown name comes back unchanged, so any text can be passed through and only matching names
// are replaced.
tString CLayout::getParameterValue(const tString& name) const {
    const auto it = m_parameterValues.find(name);
    return it == m_parameterValues.end() ? name : it->second;
}

bool CLayout::layoutLoaded() const { return m_layoutDoc && m_layoutDoc->fileOk(); }
bool CLayout::metaLoaded() const { return m_metaDoc && m_metaDoc->fileOk(); }

const char* CLayout::version() { return "1.1.0.9"; }
