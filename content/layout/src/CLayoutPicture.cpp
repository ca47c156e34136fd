// Pictures named by the content, taken from the image directory only.
#include "CLayoutPicture.h"

#include <cstdio>

#include "draw_clip.h"
#include "tImageFreetype.h"

// The base print comes first, so the picture covers the background and the children drawn there.
// Only a plain file name is accepted, so the file comes from the image directory itself, scaled to
// the inner box.
void CLayoutPicture::print() {
    CLayoutElement::print();
    if (!m_canvas || m_content.empty()) return;
    if (!layoutPlainNameOk(m_content)) {
        std::printf("layout: picture name refused '%s'\r\n", m_content.c_str());
        return;
    }
    if (!layout_draw::pictureFile(*m_canvas, imageDirectory() + m_content, m_x, m_y, m_innerWidth,
                                  m_innerHeight))
        std::printf("layout: picture too large '%s'\r\n", m_content.c_str());
}
