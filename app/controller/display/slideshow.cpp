// Stepping through the images of the work directory by keys, gestures and
// the scheduler, and the key and gesture inputs that lead there.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_statistics.h"
#include "core/pk_fileList.h"
#include "facade.h"
#include "file_types.h"
#include "kt/tFile.h"
#include "gesture.h"
#include "pk_gpio.h"

// Keeps the work directory's files whose names are non-empty and of a supported image type, in
// listing order; with slideshowOnly, only those whose file configuration flags them for the
// slideshow remain.
tStringList pk_proxy::imagesOfWorkDirectory(bool slideshowOnly) {
    if (!pProxy_save.load()) return tStringList();
    tStringList images;
    for (const tString& name : tFileInfo::getFileList(s_sWorkDirectory.c_str(), false))
        if (!name.empty() && ovra::img_isSupported(name)) images.push_back(name);
    if (!slideshowOnly) return images;
    return reach(&pk_proxy::fileList_, tStringList(), [&](pk_fileList& f) {
        tStringList shown;
        for (const tString& name : images) {
            tImageInfo info;
            // A name with no configuration in the file list is dropped, the same as one not
            // flagged for the slideshow.
            if (f.getFileConfig(name.fileName(), &info) && info.slideshow) shown.push_back(name);
        }
        return shown;
    });
}

// The list is taken by value, so sorting it leaves the caller's list as it was. Matching is by
// file name only, so a current image stored with a full path still finds its bare entry.
short pk_proxy::getIndexOfCurrentImage(tStringList images, uint16_t logicalDisplay) {
    const tString current = getCurrentImageForLogDisp(logicalDisplay);
    if (!current.empty() && !images.empty()) {
        std::sort(images.begin(), images.end());
        const tString name = current.fileName();
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i].fileName() == name) return static_cast<short>(i);
    }
    // Also reached when there is no current image or the list is empty; index 0 makes a step count
    // from the first image, so with a, b, c and an unknown current image a step of 1 lands on b.
    dfi_ovra_log("prxy: cur img ('%s') not found in img list (%u entries)", current.c_str(),
                 static_cast<unsigned>(images.size()));
    return 0;
}

// Shows the image step positions away from the current one in the sorted slideshow list, wrapping
// at both ends. The index is written only when the display accepts the image; on an empty list or
// a refused image it keeps its old value.
bool pk_proxy::showImageByIndexNotCurrent(short& index, int8_t step, uint16_t logicalDisplay, bool queueWhenBusy,
                                          teUpdateSource source) {
    if (!pProxy_save.load()) return false;
    tStringList images = imagesOfWorkDirectory(true);
    tVhcm vhcm;
    reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getVhcm(&vhcm); });
    // In operation mode 2 only one row of vhcm_listImages is used: row 1, the assigned images,
    // while the display mode is DM_VHCM; otherwise row 0, the references and unassigned images.
    if (vhcm.opMode == 2) images = vhcm_listImages(images)[displayMode() == DM_VHCM ? 1 : 0];
    // Sorted in the same order as the copy in getIndexOfCurrentImage, so the index it returns
    // counts positions in this list.
    std::sort(images.begin(), images.end());
    if (images.empty()) {
        dfi_ovra_log("prxy: no images available");
        return false;
    }
    const int count = static_cast<int>(images.size());
    // Handles positions one past either end: with 3 images, -1 becomes 2 and 3 becomes 0.
    const auto wrap = [count](int position) { return position < 0 ? count - 1 : (position >= count ? 0 : position); };
    // Example: images a, b, c, current b and step 1 give 1 + 1 = 2, so c is shown.
    int position = wrap(getIndexOfCurrentImage(images, logicalDisplay) + step);
    if (images[static_cast<size_t>(position)].fileName() == getCurrentImageForLogDisp(logicalDisplay).fileName()) {
        dfi_ovra_log("prxy: show image by index: indexed image is current image");
        // Only one extra step is taken. With the single image a as current, step -1 gives 0, which
        // is a again, and the extra step gives 0 once more, so a is shown anyway.
        position = wrap(position + step);
    }
    const tString& image = images[static_cast<size_t>(position)];
    dfi_ovra_log("prxy: show image by index: idx = %d, image: %s", position, image.c_str());
    if (!showImageToDisplay(image, logicalDisplay, queueWhenBusy, false, false, false, source, tString()))
        return false;
    index = static_cast<short>(position);
    return true;
}

bool pk_proxy::showImageByIndexNotCurrentByKey(short& index, int8_t step, uint16_t logicalDisplay,
                                               teUpdateSource source) {
    // Key steps always queue when the display is busy.
    return showImageByIndexNotCurrent(index, step, logicalDisplay, true, source);
}

// Key 0 goes to the GPIO handler. Keys 7, 9, 10 and 11 map to bits 0 to 3 of keyBits and count
// only while proximityActivity is non-zero; every other key gives false. Example: keyBits 0x5 sets
// bits 0 and 2, so keys 7 and 10 count.
bool pk_proxy::key_pressed(tePkUserInterface key, unsigned parameter) {
    if (key == 0) return reach(&pk_proxy::gpio_, false, [&](pk_gpio& g) { return g.key0Pressed(parameter); });
    int bit = -1;
    switch (static_cast<int>(key)) {
    case 7: bit = 0; break;
    case 9: bit = 1; break;
    case 10: bit = 2; break;
    case 11: bit = 3; break;
    default: return false;
    }
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    // Both state fields are read under one lock, so they come from the same update.
    tLockGuard guard(proxy->stateLock_, "");
    return proxy->state_.proximityActivity != 0 && (proxy->state_.keyBits & (1u << bit)) != 0;
}

void pk_proxy::onNotifyKeyPressEvent(uint8_t key) {
    reachVoid(&pk_proxy::statistics_, [&](pk_statistics& s) { s.incrementKeystrokeCounter(key); });
}

// Logs the gesture, then looks up the key usage of user input gestureCode + 1. Usage 1 steps the
// slideshow forward and usage 2 steps it back; any other usage does nothing.
void pk_proxy::onGesture(int gestureCode) {
    static const char* const kLines[] = {"prxy: key left pressed",  "prxy: key right pressed",
                                         "prxy: key up pressed",    "prxy: key down pressed",
                                         "prxy: key click pressed", "prxy: proxy approach happend"};
    // The range check comes before the table is indexed, so codes outside it never read kLines.
    if (gestureCode < gesture::eLeft || gestureCode > gesture::eApproach) return;
    dfi_ovra_log("%s", kLines[gestureCode]);
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy || !proxy->methods_.getKeyInfo) return;
    // Example: gesture 1 (right) becomes user input 2.
    const unsigned input = static_cast<unsigned>(gestureCode) + 1;
    const tstKeyInfo info = proxy->methods_.getKeyInfo(static_cast<tePkUserInterface>(input));
    int8_t step = 0;
    if (info.usage == 1) {
        dfi_ovra_log("prxy: gesture result is slideshow next (%i, user input: %u)", static_cast<int>(info.usage), input);
        step = 1;
    } else if (info.usage == 2) {
        dfi_ovra_log("prxy: gesture result is slideshow previous (%i, user input: %u)", static_cast<int>(info.usage),
                     input);
        step = -1;
    } else {
        return;
    }
    // One position for all notifications: the lock keeps a step whole.
    tLockGuard guard(proxy->gestureIndexLock_, "");
    // Unlike the key path, a gesture does not queue its image when the display is busy. The result
    // is not checked.
    showImageByIndexNotCurrent(proxy->gestureIndex_, step, getDefaultLogicalDisplay(), false, UPD_SRC_GESTURE);
}

// True when the gesture object is present, read under its own lock; false without a registered
// proxy.
bool pk_proxy::gesture_enabled() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    tLockGuard guard(proxy->gesture_.lock, "");
    return proxy->gesture_.get() != nullptr;
}
