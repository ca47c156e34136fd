#pragma once
// A page layout: an XML layout document filled from an XML data document and
// drawn into a caller's canvas.
//
//   tImageFreetype canvas(w, h);
//   CLayout layout(workDir, workDir + "fonts", "board.xml", "", &canvas);
//   layout.setSize(w, h, true);
//   layout.setPosition(0, 0);
//   layout.print();
//
// The library draws through the image library as the program has loaded it.
#include <unordered_map>
#include <vector>

#include "CLayoutBoxes.h"
#include "CLayoutElement.h"
#include "CLayoutPicture.h"
#include "CLayoutQR.h"
#include "CLayoutText.h"

// A named value that layout attributes and contents are looked up in.
struct tLayoutParameter {
    tString name;
    tString value;
};

class CLayout : public CLayoutElement {
public:
    // Builds the whole tree.  An empty metaFile takes the data document named
    // by "/xLayout/metaData" (attribute "src") next to the layout file.
    CLayout(const tString& imageDir, const tString& fontDir, const tString& layoutFile,
            const tString& metaFile, tImageFreetype* canvas);
    ~CLayout() override;

    tString imageDirectory() const override { return m_imageDir; }
    tString fontDirectory() const override { return m_fontDir; }
    tString getParameterValue(const tString& name) const override;

    // True when the layout, respectively the data document, was read.
    bool layoutLoaded() const;
    bool metaLoaded() const;
    // Both documents were read: only then is the drawn canvas a page.
    bool loaded() const { return layoutLoaded() && metaLoaded(); }
    const std::vector<tLayoutParameter>& parameters() const { return m_parameters; }

    static const char* version();

private:
    tString m_imageDir;
    tString m_fontDir;
    std::vector<tLayoutParameter> m_parameters;
    // The first value of each name: every attribute of every element is
    // looked up, so a long parameter list is not searched each time.
    std::unordered_map<std::string, tString> m_parameterValues;
    int m_budget = kMaxElements;
};
