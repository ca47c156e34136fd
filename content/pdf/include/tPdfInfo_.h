#pragma once
// PDF pages as raster images: a document's page list with the crop size of
// every page in points, and aspect-true rendering of one page into a tImage
// that fits a requested width and height.  Diagnostics go to standard output.
#include <memory>
#include <vector>

#include "kt/tString.h"

class tImage;
class tPdfInfo;

class tPdfInfo_ {
public:
    // One page whose crop size could be read.
    class tPdfPageInfo {
    public:
        tPdfPageInfo(int index, int xPts, int yPts) : m_index(index), m_xPts(xPts), m_yPts(yPts) {}
        // 0-based position of the page in the document.
        int index() const { return m_index; }
        int x_pts() const { return m_xPts; }
        int y_pts() const { return m_yPts; }
        double x_inch() const { return m_xPts / 72.0; }
        double y_inch() const { return m_yPts / 72.0; }
        double x_mm() const { return m_xPts * 25.4 / 72.0; }
        double y_mm() const { return m_yPts * 25.4 / 72.0; }
        // Height divided by width; -1 stands for the page's own width or
        // height; 0 when the width is 0.
        double aspectRatio(int xPts = -1, int yPts = -1) const;

    private:
        int m_index;
        int m_xPts;
        int m_yPts;
    };

    // Opens the document and reads the crop size of every page.  A missing,
    // damaged or encrypted file gives an empty page list.
    explicit tPdfInfo_(const tString& pdfFile);
    ~tPdfInfo_();
    tPdfInfo_(const tPdfInfo_&) = delete;
    tPdfInfo_& operator=(const tPdfInfo_&) = delete;

    void clear();
    // The entry at that position of the page list; null beyond its end.
    tPdfPageInfo* getPageInfo(unsigned index) const;
    unsigned getPageCount() const { return static_cast<unsigned>(m_pages.size()); }
    // Renders page list entry `page` into image, scaled to fit width x height
    // without distortion (touching the width or the height); grey unless
    // colour.  False for a missing page or image, a size that is not
    // positive or exceeds the image pixel limit, or a failed rendering.
    bool convertPage(int page, int width, int height, tImage* image, bool colour);

    const tString& path() const { return m_path; }
    // The path without its extension; empty when the file does not exist.
    const tString& baseName() const { return m_baseName; }

private:
    tString m_path;
    tString m_baseName;
    std::unique_ptr<tPdfInfo> m_renderer;
    std::vector<std::unique_ptr<tPdfPageInfo>> m_pages;
};

// The PDF documents of a directory (names ending in ".pdf", then ".PDF").
class tPdfList {
public:
    tPdfList() = default;
    ~tPdfList();
    tPdfList(const tPdfList&) = delete;
    tPdfList& operator=(const tPdfList&) = delete;

    void clear();
    void load(tString directory);
    void refresh(tString directory);
    unsigned count() const { return static_cast<unsigned>(m_items.size()); }
    // Null beyond the end.
    tPdfInfo_* get(unsigned index) const;

private:
    std::vector<std::unique_ptr<tPdfInfo_>> m_items;
};

// The library's self-test: converts every page of the PDF files named in
// argv[1..] to PNG files beside them and reports the time taken.
int pdfpages_selfTest(int argc, char** argv);
