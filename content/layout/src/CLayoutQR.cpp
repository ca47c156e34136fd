// QR Code and Micro QR symbols, encoded by libqrencode, drawn in the
// standard orientation (module row 0 on top).
#include "CLayoutQR.h"

#include <algorithm>
#include <cmath>

#include <qrencode.h>

#include "draw_clip.h"
#include "kt/tXML.h"
#include "tImageFreetype.h"

namespace {

// Version 0 lets libqrencode choose the smallest fitting version; anything above these limits or
// below 0 is not encoded.
constexpr int kMaxQrVersion = 40;
constexpr int kMaxMicroQrVersion = 4;

// Frees libqrencode's internal tables (a no-op in its newer releases, which
// mark the call deprecated).
void clearQrCache() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    QRcode_clearCache();
#pragma GCC diagnostic pop
}

}  // namespace

// Each attribute changes its member only when recognised. An unknown errorCorrection text keeps
// the previous level, and a non-numeric version becomes 0.
void CLayoutQR::retrieveContent(const tXMLNode& entry) {
    if (!m_layoutDoc || !m_parent) return;
    const tString version = entry.attrUTF8("version");
    if (!version.empty()) m_version = version.toIntDef(0);

    const tString level = entry.first("errorCorrection").textUTF8();
    if (level == "low") m_level = 0;
    else if (level == "medium") m_level = 1;
    else if (level == "quality") m_level = 2;
    else if (level == "high") m_level = 3;

    const tString micro = entry.attrUTF8("microQR");
    if (micro == "true" || micro == "yes" || micro == "ja") m_micro = true;

    const tString cs = entry.attrUTF8("casesensitive");
    if (cs == "false" || cs == "no" || cs == "nein") m_caseSensitive = 0;
}

// Fills one horizontal run of dark modules; fillBlack takes inclusive corners, hence the minus
// one. With m=3, m_x=10, column 2 and length 4, pixels 16 to 27 are filled.
void CLayoutQR::setLine(int column, int row, int length) {
    const double m = m_moduleSize;
    const double left = m_x + column * m;
    const double top = m_y + row * m;
    layout_draw::fillBlack(*m_canvas, int64_t(left), int64_t(top), int64_t(left + length * m - 1),
                           int64_t(top + m - 1));
}

void CLayoutQR::print() {
    CLayoutElement::print();
    if (!m_canvas || m_content.empty()) return;

    const int maxVersion = m_micro ? kMaxMicroQrVersion : kMaxQrVersion;
    QRcode* code = nullptr;
    // An out-of-range version leaves code null, so only what the base print drew remains.
    if (m_version >= 0 && m_version <= maxVersion) {
        const QRecLevel level = QRecLevel(m_level);
        const QRencodeMode hint = QRencodeMode(m_hint);
        code = m_micro
                   ? QRcode_encodeStringMQR(m_content.c_str(), m_version, level, hint, m_caseSensitive)
                   : QRcode_encodeString(m_content.c_str(), m_version, level, hint, m_caseSensitive);
    }
    if (code && code->width > 0) {
        const int n = code->width;
        // Whole-pixel modules from the shorter side: a 100x80 box with 21 modules gives
        // floor(80/21)=3, a 63-pixel symbol in the upper left. Below 1 nothing is drawn.
        m_moduleSize = std::floor(double(std::min(m_innerWidth, m_innerHeight)) / n);
        if (m_moduleSize >= 1) {
            for (int r = 0; r < n; ++r) {
                const unsigned char* row = code->data + size_t(r) * size_t(n);
                int c = 0;
                while (c < n) {
                    // In libqrencode's output the lowest bit of each byte marks a dark module;
                    // runs of them become one fill each.
                    if (!(row[c] & 1)) {
                        ++c;
                        continue;
                    }
                    const int start = c;
                    while (c < n && (row[c] & 1)) ++c;
                    setLine(start, r, c - start);
                }
            }
        }
    }
    // The symbol and libqrencode's tables are released on every print, whether or not anything was
    // encoded.
    if (code) QRcode_free(code);
    clearQrCache();
}
