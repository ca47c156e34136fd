/*
 * Wraps poppler so a PDF is opened once and then answers page counts, shown crop sizes and renders
 * into a tImage. The constructor keeps the poppler document only when it loaded and is not locked.
 * Otherwise the document stays null, pageCount gives 0, and every page call fails its range check
 * before touching the document. Most failures set error_ and each success clears it, so lastError
 * speaks of the latest call only. Poppler's own messages are sent to the log, installed once
 * before the first load.
 */
#include "tPdfInfo.h"

#include "tImage.h"

#include "kt/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace {

// poppler's own complaints about a document go to the log.
void popplerMessage(const std::string& text, void*) { kt::logf("pdf: %s", text.c_str()); }

// call_once installs the handler a single time even when documents are opened from several threads
// at once.
void routePopplerMessages() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(popplerMessage, nullptr); });
}

// The page's crop box in points as displayed (after its own rotation).
bool shownSize(const poppler::page& page, double& w, double& h) {
    // Landscape and seascape are quarter turns, so width and height trade places: a 400 x 200 box
    // turned 90 degrees is shown as 200 x 400.
    poppler::rectf box = page.page_rect(poppler::crop_box);
    w = box.width();
    h = box.height();
    poppler::page::orientation_enum o = page.orientation();
    if (o == poppler::page::landscape || o == poppler::page::seascape) std::swap(w, h);
    // Refuses NaN, infinite, zero and negative sizes, which would otherwise become scales or
    // rounded dimensions below.
    return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

} // namespace

struct tPdfInfo::Doc {
    std::unique_ptr<poppler::document> document;
};

// doc_ exists before any early return, so pageCount can dereference it whether or not the load
// worked.
tPdfInfo::tPdfInfo(const char* path, const char* ownerPassword, const char* userPassword) : doc_(new Doc) {
    routePopplerMessages();
    if (!path || !*path) {
        error_ = "no file name";
        return;
    }
    // Null passwords are passed to poppler as empty strings.
    std::unique_ptr<poppler::document> d(poppler::document::load_from_file(
        path, ownerPassword ? ownerPassword : "", userPassword ? userPassword : ""));
    if (!d) {
        error_ = tString::sprintfmt("cannot open %s (missing, damaged or no PDF)", path);
        return;
    }
    if (d->is_locked()) {
        error_ = tString::sprintfmt("%s is encrypted", path);
        return;
    }
    doc_->document = std::move(d);
}

tPdfInfo::~tPdfInfo() = default;

int tPdfInfo::pageCount() const { return doc_->document ? doc_->document->pages() : 0; }

bool tPdfInfo::pageCropDimensions(int page, int* width, int* height) {
    if (!width || !height) return false;
    // Comparing with pageCount also catches an unopened document (0 pages), so create_page is
    // never reached with a null document.
    if (page < 1 || page > pageCount()) {
        error_ = tString::sprintfmt("page %d does not exist", page);
        return false;
    }
    std::unique_ptr<poppler::page> p(doc_->document->create_page(page - 1));
    double w = 0, h = 0;
    // The 1e6 bound keeps the rounded value inside int; a side under half a point rounds to 0 and
    // is refused (0.4 gives 0).
    if (!p || !shownSize(*p, w, h) || w > 1e6 || h > 1e6 || std::lround(w) < 1 || std::lround(h) < 1) {
        error_ = tString::sprintfmt("page %d has no usable size", page);
        return false;
    }
    *width = static_cast<int>(std::lround(w));
    *height = static_cast<int>(std::lround(h));
    error_.clear();
    return true;
}

bool tPdfInfo::pageToImage(unsigned page, tImage* image, int width, int height, teColour mode) {
    if (!image || (mode != PDF_COLOUR && mode != PDF_GREY)) {
        error_ = "no image or unknown colour mode";
        return false;
    }
    // Sizes are checked before the page, and the casts are made only after both sides are known
    // positive.
    if (width <= 0 || height <= 0 || !imageSizeAllowed(uint64_t(width), uint64_t(height))) {
        error_ = tString::sprintfmt("page size %dx%d is not allowed", width, height);
        return false;
    }
    // Page is unsigned, so 0 fails the lower bound; with 0 pages every number fails.
    if (page < 1 || page > unsigned(pageCount())) {
        error_ = tString::sprintfmt("page %u does not exist", page);
        return false;
    }
    std::unique_ptr<poppler::page> p(doc_->document->create_page(int(page - 1)));
    double w = 0, h = 0;
    if (!p || !shownSize(*p, w, h)) {
        error_ = tString::sprintfmt("page %u has no usable size", page);
        return false;
    }

    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(mode == PDF_GREY ? poppler::image::format_gray8 : poppler::image::format_argb32);
    // The scale is in dots per inch, one per axis: 119 pixels across a 595-point page gives 119 *
    // 72 / 595 = 14.4.
    poppler::image rendered = renderer.render_page(p.get(), width * 72.0 / w, height * 72.0 / h);
    if (!rendered.is_valid() || rendered.width() <= 0 || rendered.height() <= 0) {
        error_ = tString::sprintfmt("page %u could not be rendered", page);
        return false;
    }
    // Every pixel is written below, so the image is not made white first.
    if (!image->allocate(uint32_t(width), uint32_t(height), 3)) {
        error_ = tString::sprintfmt("no memory for %dx%d pixels", width, height);
        return false;
    }

    // The renderer rounds the page to whole pixels: copy what both share,
    // the rest is white.
    const int rows = std::min(height, rendered.height());
    // The rendered image may be a pixel short of or over the asked size; only the overlap is
    // copied.
    const int cols = std::min(width, rendered.width());
    const char* src = rendered.const_data();
    const size_t stride = size_t(rendered.bytes_per_row());
    uint32_t* const dst = image->pixels();
    for (int y = 0; y < rows; ++y) {
        // Rows are found through poppler's bytes_per_row, which may include padding beyond the
        // pixels.
        const uint8_t* __restrict row = reinterpret_cast<const uint8_t*>(src + size_t(y) * stride);
        uint32_t* __restrict out = dst + size_t(y) * size_t(width);
        if (mode == PDF_GREY) {
            // Multiplying by 0x010101 copies the grey byte into all three channels: 0x80 becomes
            // 0x808080, then made opaque.
            for (int x = 0; x < cols; ++x) out[x] = 0xFF000000u | row[x] * 0x010101u;
        } else {
            std::memcpy(out, row, size_t(cols) * 4);
            for (int x = 0; x < cols; ++x) out[x] |= 0xFF000000u;
        }
        // Pixels right of the rendered width are filled white.
        std::fill(out + cols, out + width, 0xFFFFFFFFu);
    }
    // Rows below the rendered height are filled white.
    std::fill(dst + size_t(rows) * size_t(width), dst + size_t(height) * size_t(width), 0xFFFFFFFFu);
    error_.clear();
    return true;
}
