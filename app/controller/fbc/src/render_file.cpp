// Rendering a file into an entry: decode, lay out or convert the picture,
// place it on the logical display's unit array and keep one framebuffer per
// port.  Runs outside the entry-list lock.
#include <utility>

#include "CLayout.h"
#include "core/dfi_ovra_log.h"
#include "core/tDisplayUnitArray.h"
#include "fbc/pk_imgBuffer.h"
#include "file_types.h"
#include "kt/tFile.h"
#include "protocol/pk_messageConfig.h"
#include "tImage.h"
#include "tImageFreetype.h"
#include "tImageBufEntry.h"
#include "tPdfInfo_.h"

namespace {

// Index handed to getDisplayArray_ to ask for the default display's array.
constexpr int kDefaultLogicalDisplay = -1;
// A file changed this recently may still be arriving (a download writes its
// target in place): it is not judged unloadable yet.
constexpr int64_t kSettle_s = 2;

// Holds the high CPU speed for one rendering.
class HighPower {
public:
    // Requests high CPU speed for as long as this object lives, so every return path of render()
    // gives the request back.
    explicit HighPower(tstPkGeneralMethods* methods) : methods_(methods) {
        if (methods_ && methods_->enterHighPowerMode) methods_->enterHighPowerMode(HIGH_POWER_IMAGE_BUFFER);
    }
    ~HighPower() {
        if (methods_ && methods_->leaveHighPowerMode) methods_->leaveHighPowerMode(HIGH_POWER_IMAGE_BUFFER);
    }
    HighPower(const HighPower&) = delete;
    HighPower& operator=(const HighPower&) = delete;

private:
    tstPkGeneralMethods* methods_;
};

} // namespace

// Renders for one display even when an entry exists; the stored entry replaces the old one. An
// unloadable picture is removed only after renderMutex_ is released.
bool pk_imgBuffer::addFile_ts(tString file, uint8_t index) {
    tRender result = tRender::FAILED;
    {
        // One render at a time: the cache thread's render of the same file,
        // begun before this one, must not replace this entry afterwards
        // (a drain writes received content into it at once).
        std::lock_guard<std::mutex> turn(renderMutex_);
        result = render(file, index);
    }
    if (result == tRender::UNLOADABLE) removeUnloadable(file);
    return result == tRender::STORED;
}

// Chooses the renderer by file type. Only bitmaps can report UNLOADABLE. PDF and layout failures
// are plain FAILED, and so is any other type or a refused name.
pk_imgBuffer::tRender pk_imgBuffer::render(const tString& file, uint8_t index) {
    HighPower highPower(methods_);
    const tString path = pathOf(file);
    if (path.empty()) return tRender::FAILED;
    bool stored = false;
    if (ovra::file_isImage(file)) return renderBitmap(file, path, index);
    if (ovra::file_isPdf(file)) stored = renderPdf(file, path, index);
    else if (ovra::file_isXml(file)) stored = renderLayout(file, path, index);
    return stored ? tRender::STORED : tRender::FAILED;
}

// A decoded picture with a nonzero size is stored. Otherwise a missing file is just a failure, and
// a file changed under kSettle_s ago is left for a later pass. For example, a change time of 100
// gives FAILED at now 101 and UNLOADABLE at now 102. A change time later than now gives a negative
// age and is not held back.
pk_imgBuffer::tRender pk_imgBuffer::renderBitmap(const tString& file, const tString& path, uint8_t index) {
    tImage image(path, "pk_imgBuffer", true);
    if (image.width() && image.height()) return addImage_ts(file, &image, index) ? tRender::STORED : tRender::FAILED;

    const int64_t changeTime = tFileInfo::changeTime(path.c_str());
    if (changeTime < 0) {
        dfi_ovra_log("iBuf: file '%s' not found", file.c_str());
        return tRender::FAILED;
    }
    const int64_t age = tTime::nowUncritical() - changeTime;
    if (age >= 0 && age < kSettle_s) {
        dfi_ovra_log("iBuf: file '%s' can not be loaded yet, it has just changed", file.c_str());
        return tRender::FAILED;
    }
    return tRender::UNLOADABLE;
}

// The event is added only when fileRemove reports that this call removed the file. A second caller
// finds nothing to remove and adds nothing.
void pk_imgBuffer::removeUnloadable(const tString& file) {
    dfi_ovra_log("iBuf: unsupported file, can't show image, remove it! (name: '%s')", file.c_str());
    // Journalled only by the one who removed it, so it is journalled once.
    if (!methods_ || !methods_->fileRemove || !methods_->fileRemove(file, false, "img unsupoorted")) return;
    if (methods_->events_addEvent_)
        methods_->events_addEvent_("removed unloadable image file (" + file.fileName() + ")", 1, 1, nullptr,
                                   tString());
}

// Page 0 is converted at the default display's resolution, whatever index is. addImage_ts() then
// fits the result to that index's display or frame. A PDF without pages fails before any
// conversion.
bool pk_imgBuffer::renderPdf(const tString& file, const tString& path, uint8_t index) {
    tDisplayUnitArray array(0, 0);
    const bool arrayFound = getDisplayArray_ && getDisplayArray_(&array, kDefaultLogicalDisplay);
    tPdfInfo_ pdf(path);
    if (pdf.getPageCount() == 0) {
        dfi_ovra_log("iBuf: pdf has no pages");
        return false;
    }
    tImage image;  // sized and written by the page rendering
    if (!pdf.convertPage(0, array.resolutionX(), array.resolutionY(), &image, false)) {
        dfi_ovra_log("iBuf: rendering pdf to image failed");
        return false;
    }
    if (!arrayFound || !image.width() || !image.height()) {
        dfi_ovra_log("iBuf: unsupported file, can't show image");
        return false;
    }
    return addImage_ts(file, &image, index);
}

// The canvas is chosen first so the layout is drawn at the final size of the display or frame. The
// layout's block ends before its image is handed to addImage_ts().
bool pk_imgBuffer::renderLayout(const tString& file, const tString& path, uint8_t index) {
    tDisplayUnitArray array(0, 0);
    tCanvas canvas{};
    if (!chooseCanvas(index, &array, &canvas)) {
        dfi_ovra_log("iBuf: array not o.k.");
        return false;
    }
    tImageFreetype image(canvas.width, canvas.height);
    {
        CLayout layout(workDir_, workDir_ + "fonts", path, tString(), &image);
        if (!layout.layoutLoaded()) {
            // Not a page layout: no blank page in its place.
            dfi_ovra_log("iBuf: xml layout could not be read (%s)", file.c_str());
            return false;
        }
        layout.setSize(canvas.width, canvas.height, true);
        layout.setPosition(0, 0);
        layout.print();
    }
    dfi_ovra_log("iBuf: xml rendered (%d/%d - frm %u [%s])", canvas.width, canvas.height, index,
                 canvas.frame ? "frame" : "log disp");
    return addImage_ts(file, &image, index);
}

// Tries index as a logical display, whose whole array becomes the canvas. Failing that, it tries
// index as a frame id on the default display, using the frame's rectangle. For example, frame 7 at
// (16, 8, 32 x 24) on a 64 x 48 array. If neither matches, it returns false.
bool pk_imgBuffer::chooseCanvas(uint8_t index, tDisplayUnitArray* array, tCanvas* canvas) {
    if (!getDisplayArray_) return false;
    if (getDisplayArray_(array, index)) {
        *canvas = tCanvas{array, 0, 0, array->resolutionX(), array->resolutionY(), false};
        return true;
    }
    tFrame frame;
    if (getDisplayArray_(array, kDefaultLogicalDisplay) && frameById_ && frameById_(index, &frame)) {
        *canvas = tCanvas{array, frame.left, frame.top, frame.width, frame.height, true};
        return true;
    }
    return false;
}

// Builds the entry outside the lock, with hash and change time read at this moment and lastUse set
// to now. listLock_ is taken only to insert, so long conversions never block readers. The count in
// the log is the list size after insertion.
bool pk_imgBuffer::addImage_ts(const tString& file, tImage* image, uint8_t index) {
    if (!image || !getDisplayArray_) {
        dfi_ovra_log("iBuf: no valid image");
        return false;
    }
    tDisplayUnitArray array(0, 0);
    tCanvas canvas{};
    if (!chooseCanvas(index, &array, &canvas)) {
        dfi_ovra_log("iBuf: could not find array for disp/frame %u", index);
        return false;
    }
    const tString path = pathOf(file);
    if (path.empty()) return false;
    auto entry = std::make_unique<tImageBufEntry>();
    entry->file = file;
    entry->sha1 = tFileInfo::sha1(path.c_str());
    entry->changeTime = tFileInfo::changeTime(path.c_str());
    entry->logicalDisplay = index;
    entry->lastUse = tTime::nowUncritical();
    assignImageToArray(*entry, *image, canvas);

    tLockGuard guard(listLock_, "addImage");
    addImgBufEntry_nts(std::move(entry));
    dfi_ovra_log("iBuf: added img (d/f: %u, bs: %u, dua:%u:%u, ar:%d:%d:%d:%d)", index,
                 static_cast<unsigned>(entries_.size()), array.resolutionX(), array.resolutionY(), canvas.left,
                 canvas.top, canvas.width, canvas.height);
    return true;
}

// Places the image on the canvas's array, moving it in, so the caller's image is not used
// afterwards. Dithering is forced when the controller says it is required, and that call may also
// change the colour depth. Each active port gets a fresh framebuffer with its own area of the
// array. A port whose allocation or assignment fails keeps a null slot in the entry.
void pk_imgBuffer::assignImageToArray(tImageBufEntry& entry, tImage& image, const tCanvas& canvas) {
    tstImageOperationSettings settings;
    {
        std::lock_guard<std::mutex> guard(settingsMutex_);
        settings = settings_;
    }
    tePkColorDepth depth = settings.ditherColorDepth;
    const bool required = methods_ && methods_->ditheringRequired && methods_->ditheringRequired(&depth);
    tDisplayUnitArray& array = *canvas.array;
    array.setImageToArray_WithinFrame(std::move(image), settings.stretch(), settings.dither() || required, depth,
                                      settings.ditherAlgorithm, settings.gammaCorrection(),
                                      settings.gammaCorrectionValue, settings.brightenLinear(),
                                      settings.brightenLinearValue, canvas.left, canvas.top, canvas.width,
                                      canvas.height);
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) {
        if (!array.portActive(port)) continue;
        std::unique_ptr<epdc_framebuffer> fb = getPortNewFramebuffer_ ? getPortNewFramebuffer_(port) : nullptr;
        if (!fb) {
            dfi_ovra_log("iBuf: retrieving new framebuffer for port %u failed", port);
            continue;
        }
        const int left = array.displayUnitAreaLeft(port);
        const int top = array.displayUnitAreaTop(port);
        const int width = array.displayUnitAreaWidth(port);
        const int height = array.displayUnitAreahHeight(port);
        if (fb->assign(array.imageAssignedToPort(port), nullptr, settings.invert(), left, top, width, height,
                       false)) {
            entry.fb[port] = std::move(fb);
        } else {
            const tDisplayUnit* unit = array.getDisplayUnit(port);
            dfi_ovra_log("iBuf: failed to assign image part to port %u (%p, l:%d|t:%d|w:%d|h:%d - rot:%d)", port,
                         static_cast<void*>(fb.get()), left, top, width, height, unit ? unit->rotation() : 0);
        }
    }
}
