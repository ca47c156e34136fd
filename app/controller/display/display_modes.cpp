// The two display modes, normal and the mode for visually handicapped users
// (switched on by holding a key, off again after its configured time), and
// the images assigned to be shown instead while it is on.
#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "core/pk_config.h"
#include "core/pk_statistics.h"
#include "facade.h"
#include "kt/tFile.h"

namespace {

// An empty path counts as no file, and the file system is not asked.
bool isFile(const tString& path) { return !path.empty() && tFileInfo::exists(path.c_str()); }

} // namespace

// Resets to normal mode with no countdown and logical display 0, under the display-mode lock.
void pk_proxy::dm_init() {
    tLockGuard guard(displayModeLock_, "");
    dmMode_ = DM_NORMAL;
    dmCountdown_ = 0;
    dmLogicalDisplay_ = 0;
}

// Gives the text used in the log lines; any unknown value reads as "invalid".
const char* pk_proxy::dm_modeName(int mode) {
    switch (mode) {
    case DM_NORMAL: return "normal";
    case DM_VHCM: return "vhcm";
    default: return "invalid";
    }
}

// Reads the mode through the saved proxy pointer, so it works from a static context and answers
// normal while there is no proxy.
pk_proxy::teDisplayMode pk_proxy::displayMode() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return DM_NORMAL;
    tLockGuard guard(proxy->displayModeLock_, "");
    return static_cast<teDisplayMode>(proxy->dmMode_);
}

uint16_t pk_proxy::vhcmCountdown() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return 0;
    tLockGuard guard(proxy->displayModeLock_, "");
    return proxy->dmCountdown_;
}

// Drives the mode change. Normal to VHCM switches on and shows the current picture again as VHCM.
// VHCM to VHCM only restarts the countdown. VHCM to normal switches off and shows it again. Any
// invalid old or new mode resets everything to normal and shows nothing.
void pk_proxy::dm_changeMode(int mode, uint16_t logicalDisplay) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return;
    // Reads the active time before the display-mode lock is taken; with no configuration it is -1,
    // which gives a countdown of 0.
    const int activeTime = reach(&pk_proxy::config_, -1,
                                 [](pk_config& c) { return c.get_globalInt(CFG_INT_VHCM_ACTIVE_TIME); });
    teUpdateSource show = UPD_SRC_NONE;
    {
        tLockGuard guard(proxy->displayModeLock_, "");
        const int current = proxy->dmMode_;
        if (mode != current)
            dfi_ovra_log("prxy: change display mode: '%s' --> '%s'", dm_modeName(current), dm_modeName(mode));
        // The display is stored even when the request turns out invalid, and it is then zeroed in
        // the branch below.
        proxy->dmLogicalDisplay_ = logicalDisplay;
        const bool valid = (mode == DM_NORMAL || mode == DM_VHCM) && (current == DM_NORMAL || current == DM_VHCM);
        if (!valid) {
            proxy->dmMode_ = DM_NORMAL;
            proxy->dmCountdown_ = 0;
            proxy->dmLogicalDisplay_ = 0;
        } else if (mode == DM_VHCM) {
            // A negative active time becomes 0: an active time of 30 gives 30 ticks, while -5
            // gives 0, and a countdown of 0 is never counted down by dm_stm.
            proxy->dmCountdown_ = static_cast<uint16_t>(std::max(activeTime, 0));
            if (current == DM_NORMAL) {
                proxy->dmMode_ = DM_VHCM;
                show = UPD_SRC_VHCM_ON;
            }
        } else if (current == DM_VHCM) {
            proxy->dmMode_ = DM_NORMAL;
            show = UPD_SRC_VHCM_OFF;
        }
    }
    // The display work runs after the lock is released, because displayMode, which is reached from
    // showCurrentImageAgain, takes the same lock.
    if (show == UPD_SRC_NONE) return;
    if (show == UPD_SRC_VHCM_ON) {
        onNotifyKeyPressEvent(8);
        dfi_ovra_log("prxy: vhcm activated, show vhci for current image");
    } else {
        dfi_ovra_log("prxy: vhcm deactivated, show normal image for current vhci");
    }
    dfi_ovra_log(showCurrentImageAgain(logicalDisplay, show) ? "prxy: successful enqueued update"
                                                             : "prxy: enqueuing update failed");
}

// Handles one tick of the VHCM countdown. A countdown of 1 becomes 0 on this call and switches
// back to normal, while a countdown already at 0 leaves VHCM active with no automatic end.
void pk_proxy::dm_stm() {
    bool leave = false;
    uint16_t display = 0;
    {
        tLockGuard guard(displayModeLock_, "");
        if (dmMode_ == DM_VHCM) {
            if (dmCountdown_ > 0 && --dmCountdown_ == 0) leave = true;
            display = dmLogicalDisplay_;
        } else {
            dmCountdown_ = 0;
        }
    }
    // Called only after the lock is released, because dm_changeMode takes the display-mode lock
    // itself.
    if (leave) dm_changeMode(DM_NORMAL, display);
}

// Returns true only when this key hold switched VHCM on. The hold must be longer than the
// configured whole seconds: with 3, a hold of 3001 ms activates and one of 3000 ms does not. A
// hold time of 0 never activates.
bool pk_proxy::activateVisuallyHandicappedMode(long long heldMs, uint16_t logicalDisplay) {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return false;
    bool enabled = false;
    tVhcm vhcm;
    int holdTime = 3;
    {
        tLockGuard guard(proxy->config_.lock, "");
        if (pk_config* c = proxy->config_.get()) {
            tBasicConfig basic;
            c->getBasicConfig(&basic);
            enabled = basic.vhcmEna;
            c->getVhcm(&vhcm);
            holdTime = c->get_globalInt(CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME);
        }
    }
    // With the feature off or operating mode 0, nothing happens, not even a countdown restart.
    if (!enabled || vhcm.opMode == 0) return false;
    // Any press while VHCM is already on restarts the countdown, whatever the hold time, and still
    // reports false.
    if (displayMode() == DM_VHCM) {
        dm_changeMode(DM_VHCM, logicalDisplay);
        return false;
    }
    if (holdTime == 0 || heldMs <= static_cast<long long>(holdTime) * 1000) return false;
    dm_changeMode(DM_VHCM, logicalDisplay);
    return true;
}

// Gives the status text. The state reads deactivated when there is no proxy or configuration, or
// when operating mode or hold time is 0. Otherwise it reports the remaining countdown while VHCM
// is active, and "not active" when it is not.
tString pk_proxy::visHc_state() {
    pk_proxy* proxy = pProxy_save.load();
    if (!proxy) return "deactivated";
    tVhcm vhcm;
    int holdTime = 0;
    {
        tLockGuard guard(proxy->config_.lock, "");
        pk_config* c = proxy->config_.get();
        if (!c) return "deactivated";
        c->getVhcm(&vhcm);
        holdTime = c->get_globalInt(CFG_INT_VHCM_KEY_STROKE_ACTIVATION_TIME);
    }
    if (vhcm.opMode == 0 || holdTime == 0) return "deactivated";
    tLockGuard guard(proxy->displayModeLock_, "");
    if (proxy->dmMode_ == DM_VHCM) return "active, deactivating in " + tString::fromUInt(proxy->dmCountdown_) + "s";
    return "not active";
}

// Inverts only while VHCM is active and the operating mode is 1; a configuration that cannot be
// read gives false.
bool pk_proxy::image_invertImage() {
    if (displayMode() != DM_VHCM) return false;
    return reach(&pk_proxy::config_, false, [](pk_config& c) {
        tVhcm vhcm;
        return c.getVhcm(&vhcm) && vhcm.opMode == 1;
    });
}

// Outside operating mode 2 it simply shows the current picture again. In mode 2 the picture is
// chosen through the reference assignments, and the screen is cleared first.
bool pk_proxy::showCurrentImageAgain(uint16_t logicalDisplay, teUpdateSource source) {
    if (!pProxy_save.load()) return false;
    const tString current = getCurrentImageForLogDisp(logicalDisplay);
    const tString vhcmImage = getAssignedVhcmImage(current);
    const tString reference = getAssignedReferenceImage(current);
    dfi_ovra_log("prxy: try to show current image again (cur: %s, vhcm: %s)", reference.c_str(), vhcmImage.c_str());
    tVhcm vhcm;
    reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.getVhcm(&vhcm); });
    tString image = current;
    bool clear = false;
    if (vhcm.opMode == 2) {
        const std::vector<tStringList> rows = vhcm_listImages(imagesOfWorkDirectory(false));
        dfi_ovra_log("prxy: reference mode is active");
        const bool inVhcm = displayMode() == DM_VHCM;
        // vhcm_listImages always returns two lists, so either index is valid.
        const tStringList& row = rows[inVhcm ? 1 : 0];
        const tString name = inVhcm ? vhcmImage : reference;
        const tString wanted = s_sWorkDirectory + name;
        // Uses the assigned partner when it exists as a file, else the first entry of the row.
        // When the row is empty the name is empty too, and showImageToDisplay then refuses it.
        image = !name.empty() && isFile(wanted) ? wanted : (row.empty() ? tString() : row.front());
        clear = true;
    }
    return showImageToDisplay(image, logicalDisplay, false, clear, false, false, source, tString());
}

// Assignments are looked up by full path in the work directory, and only the file name of the
// answer is returned; any directory part in the argument is dropped.
tString pk_proxy::getAssignedVhcmImage(const tString& reference) {
    if (reference.empty()) return tString();
    const tString path = s_sWorkDirectory + reference.fileName();
    return reach(&pk_proxy::config_, tString(),
                 [&](pk_config& c) { return c.vhcm_getAssignedVhcmImage_(path).fileName(); });
}

tString pk_proxy::getAssignedReferenceImage(const tString& vhcmImage) {
    if (vhcmImage.empty()) return tString();
    const tString path = s_sWorkDirectory + vhcmImage.fileName();
    return reach(&pk_proxy::config_, tString(),
                 [&](pk_config& c) { return c.vhcm_getAssignedReferenceImage_(path).fileName(); });
}

// Both names are reduced to file names in the work directory before they are stored.
bool pk_proxy::assignImageToRefImage(const tString& reference, const tString& vhcmImage) {
    const tString ref = s_sWorkDirectory + reference.fileName();
    const tString alt = s_sWorkDirectory + vhcmImage.fileName();
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.vhcm_assignImageToRefImage_ts_(ref, alt); });
}

bool pk_proxy::removeVhcmAssignement(const tString& reference) {
    const tString ref = s_sWorkDirectory + reference.fileName();
    return reach(&pk_proxy::config_, false, [&](pk_config& c) { return c.vhcm_removeAssignement_ts_(ref); });
}

// Row 0 holds the sorted file names of the reference pictures; every picture that serves as
// another picture's VHCM partner is left out of it. Row 1 holds the full paths of existing
// partners in the same order, so it is shorter when some references have none. For example,
// a.png→b.png with c.png unassigned gives row 0 [a.png, c.png] and row 1 [workdir/b.png].
std::vector<tStringList> pk_proxy::vhcm_listImages(tStringList images) {
    std::sort(images.begin(), images.end());
    std::vector<tStringList> rows(2);
    // The existing images some reference image has assigned.
    tStringList assigned;
    // A first pass collects every partner, so a partner is excluded from row 0 even when it sorts
    // before its reference.
    for (const tString& entry : images) {
        if (entry.empty()) continue;
        const tString vhcm = getAssignedVhcmImage(entry.fileName());
        if (!vhcm.empty() && isFile(s_sWorkDirectory + vhcm)) assigned.push_back(vhcm);
    }
    for (const tString& entry : images) {
        if (entry.empty()) continue;
        const tString name = entry.fileName();
        const tString vhcm = getAssignedVhcmImage(name);
        if (!vhcm.empty() && isFile(s_sWorkDirectory + vhcm)) {
            rows[0].push_back(name);
            rows[1].push_back(s_sWorkDirectory + vhcm);
        } else if (std::find(assigned.begin(), assigned.end(), name) == assigned.end()) {
            rows[0].push_back(name);
        }
    }
    return rows;
}
