#pragma once
// PDF documents for the content libraries: page count, crop size in points
// and page rendering into a tImage, on Debian's poppler.  Pages are numbered
// from 1.  Damaged, encrypted and empty documents open with no pages.
#include <memory>

#include "kt/tString.h"

class tImage;

class tPdfInfo {
public:
    enum teColour { PDF_COLOUR = 0, PDF_GREY = 2 };

    // Opens the document; the passwords may be null.
    tPdfInfo(const char* path, const char* ownerPassword, const char* userPassword);
    ~tPdfInfo();
    tPdfInfo(const tPdfInfo&) = delete;
    tPdfInfo& operator=(const tPdfInfo&) = delete;

    // 0 when the document could not be opened (see lastError).
    int pageCount() const;
    // The crop box of the page as shown (turned by its /Rotate), rounded to
    // whole points; false for a page that does not exist or has no area.
    bool pageCropDimensions(int page, int* width, int* height);
    // Renders the whole page into image, which becomes width x height pixels.
    // False (image untouched) for a missing page, a size that is not positive
    // or exceeds the image pixel limit, an unknown mode, or a failed render.
    bool pageToImage(unsigned page, tImage* image, int width, int height, teColour mode);

    // Why the last operation failed; empty after success.
    const tString& lastError() const { return error_; }

private:
    struct Doc;
    std::unique_ptr<Doc> doc_;
    tString error_;
};
