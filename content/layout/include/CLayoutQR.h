#pragma once
// A QR Code (or Micro QR) symbol of the content, drawn from the inner origin
// with square modules as large as the box allows.  Light modules are not
// drawn, so the background shows through; there is no quiet zone of its own.
#include "CLayoutElement.h"

class CLayoutQR : public CLayoutElement {
public:
    using CLayoutElement::CLayoutElement;
    // "version", "errorCorrection", "microQR" and "casesensitive".
    void retrieveContent(const tXMLNode& entry) override;
    void print() override;

    bool micro() const { return m_micro; }
    int version() const { return m_version; }
    int errorCorrection() const { return m_level; }
    int caseSensitive() const { return m_caseSensitive; }
    // Module size in pixels of the last print(); 1 before.
    double moduleSize() const { return m_moduleSize; }

private:
    // Fills a run of `length` dark modules of module row `row` from `column`.
    void setLine(int column, int row, int length);

    bool m_micro = false;
    int m_version = 0;       // 0: the smallest version that holds the text
    int m_level = 0;         // 0 low, 1 medium, 2 quality, 3 high
    int m_hint = 2;          // 8-bit data
    int m_caseSensitive = 1;
    double m_moduleSize = 1.0;
};
