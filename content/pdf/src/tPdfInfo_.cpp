/*
 * Wraps the tPdfInfo renderer for one document. The constructor opens the file, asks for the page
 * count, and keeps a tPdfPageInfo for each page whose crop size can be read. Because of that, a
 * list position can differ from the document page: index() keeps the 0-based document position,
 * and the renderer is called with index() + 1. convertPage looks up an entry, checks the request,
 * shrinks one side of the asked size to the page's aspect ratio, and renders in grey or colour.
 * Each refusal and failure is printed to standard output.
 */
#include "tPdfInfo_.h"

#include "tImage.h"
#include "tPdfInfo.h"

#include "kt/tFile.h"

#include <cstdio>

namespace {

// The path without the extension of its file name.
tString withoutExtension(const tString& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot that comes before the last slash belongs to a directory name. For example "/a.b/c"
    // stays whole, while "dir/doc.pdf" gives "dir/doc".
    if (dot == tString::npos || (slash != tString::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

} // namespace

double tPdfInfo_::tPdfPageInfo::aspectRatio(int xPts, int yPts) const {
    double w = xPts == -1 ? m_xPts : xPts;
    double h = yPts == -1 ? m_yPts : yPts;
    return w == 0 ? 0.0 : h / w;
}

tPdfInfo_::tPdfInfo_(const tString& pdfFile) : m_path(pdfFile) {
    // The renderer is made even for a missing file. In that case the return below leaves the base
    // name and the page list empty.
    m_renderer.reset(new tPdfInfo(pdfFile.c_str(), nullptr, nullptr));
    if (!tFileInfo::exists(pdfFile.c_str())) return;
    m_baseName = withoutExtension(pdfFile);
    int pages = m_renderer->pageCount();
    if (pages <= 0) {
        std::printf("tPdfInfo_: %s\r\n", m_renderer->lastError().empty() ? "document has no pages"
                                                                          : m_renderer->lastError().c_str());
        return;
    }
    for (int i = 0; i < pages; ++i) {
        int w = 0, h = 0;
        // A page whose crop size cannot be read is skipped, which shifts every later page one list
        // position earlier.
        if (!m_renderer->pageCropDimensions(i + 1, &w, &h)) {
            std::printf("tPdfInfo_: page index %d skipped: %s\r\n", i, m_renderer->lastError().c_str());
            continue;
        }
        m_pages.push_back(std::unique_ptr<tPdfPageInfo>(new tPdfPageInfo(i, w, h)));
        std::printf("tPdfInfo_: page index: %d (%dx%d)\r\n\r\n", i, w, h);
    }
}

tPdfInfo_::~tPdfInfo_() = default;

void tPdfInfo_::clear() { m_pages.clear(); }

tPdfInfo_::tPdfPageInfo* tPdfInfo_::getPageInfo(unsigned index) const {
    return index < m_pages.size() ? m_pages[index].get() : nullptr;
}

bool tPdfInfo_::convertPage(int page, int width, int height, tImage* image, bool colour) {
    // A negative page is refused before the cast to unsigned, which would otherwise wrap it to a
    // large position.
    tPdfPageInfo* info = page < 0 ? nullptr : getPageInfo(static_cast<unsigned>(page));
    if (!info || !image) {
        std::printf("tPdfInfo_: page %d doesn't exist\r\n", page);
        return false;
    }
    if (width <= 0 || height <= 0) {
        std::printf("tPdfInfo_: size %dx%d is not allowed\r\n", width, height);
        return false;
    }
    double desired = info->aspectRatio(width, height);
    double source = info->aspectRatio();
    // Example with an A4 page, 595 x 842 (ratio 1.415): asking 1280 x 1920 (ratio 1.5) keeps the
    // width and sets height = 1811. Asking 1920 x 1080 (ratio 0.5625) keeps the height and sets
    // width = 1080 / 1.415 = 763.
    if (desired > source) {
        std::printf("tPdfInfo_: desired aspectRatio %f > source aspectRatio %f --> scale to x\r\n", desired, source);
        height = static_cast<int>(width * source);
    } else {
        std::printf("tPdfInfo_: desired aspectRatio %f < source aspectRatio %f --> scale to y\r\n", desired, source);
        // A page of width 0 gives a source ratio of 0; the width is then left as asked.
        if (source != 0) width = static_cast<int>(height / source);
    }
    // Truncation can reach 0: a 1 x 14400 point page at 1920 high gives 1920 / 14400 = 0.13, so
    // the width becomes 0.
    if (width < 1 || height < 1 || !imageSizeAllowed(uint64_t(width), uint64_t(height))) {
        std::printf("tPdfInfo_: page %d cannot be rendered at %dx%d pixels\r\n", page, width, height);
        return false;
    }
    tPdfInfo::teColour mode = colour ? tPdfInfo::PDF_COLOUR : tPdfInfo::PDF_GREY;
    if (!m_renderer->pageToImage(static_cast<unsigned>(info->index() + 1), image, width, height, mode)) {
        std::printf("tPdfInfo_: page %d could not be rendered: %s\r\n", page, m_renderer->lastError().c_str());
        return false;
    }
    return true;
}
