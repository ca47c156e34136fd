// The work directory keeps at most kImageLimit displayable images: each
// minute the oldest unprotected ones go.  Protection is counted per call, so
// a directory full of protected files cannot keep the loop from ending.
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tParam.h"
#include "facade.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

bool sameName(const tString& configured, const tString& name) {
    return !configured.empty() && configured.fileName() == name;
}

} // namespace

bool pk_proxy::imageIsProtected(const tString& name, const tPcdiParam& pcdi, bool pcdiActive) {
    if (fileIsUsedByASchedule(name)) {
        dfi_ovra_log("prxy: checkPresentImages: file is used by a schedule, do not remove (%s)", name.c_str());
        return true;
    }
    if (fileIsEnlistedForUpdate(name)) {
        dfi_ovra_log("prxy: checkPresentImages: file enlisted for update, do not remove (%s)", name.c_str());
        return true;
    }
    if (!pcdiActive) return false;
    if (sameName(pcdi.defaultImage, name)) {
        dfi_ovra_log("prxy: checkPresentImages: file is pcdi default image, do not remove (%s)", name.c_str());
        return true;
    }
    if (sameName(pcdi.realtimeImage, name)) {
        dfi_ovra_log("prxy: checkPresentImages: file is pcdi realtime image, do not remove (%s)", name.c_str());
        return true;
    }
    if (sameName(pcdi.ncFbImg, name)) {
        dfi_ovra_log("prxy: checkPresentImages: file is pcdi fallback image, do not remove (%s)", name.c_str());
        return true;
    }
    return false;
}

void pk_proxy::checkPresentImages() {
    tStringList images = listAvailableImages(false);
    if (images.size() <= kImageLimit) return;
    dfi_ovra_log("prxy: checkPresentImages: we have do delete old images (%u)",
                 static_cast<unsigned>(images.size() - kImageLimit));
    tPcdiParam pcdi;
    pcdi_getCfg(&pcdi);
    tBasicConfig basic;
    const bool pcdiActive = getBasicConfig(&basic) && basic.pcdiEna && pcdi.userEnabled;

    unsigned protectionHits = 0;
    while (images.size() > kImageLimit) {
        tString candidate;
        int64_t candidateTime = 0;
        for (const tString& name : images) {
            const int64_t changed = tFileInfo::changeTime((workDir() + name).c_str());
            // Among equal times the first in the list stays the candidate.
            if (!candidate.empty() && changed >= candidateTime) continue;
            if (protectionHits < kImageLimit && imageIsProtected(name, pcdi, pcdiActive)) {
                ++protectionHits;
                continue;
            }
            dfi_ovra_log("prxy: checkPresentImages: try to remove file %s", name.c_str());
            candidate = name;
            candidateTime = changed;
        }
        if (candidate.empty()) continue;  // every file was protected: the hits have grown
        const tString path = workDir() + candidate;
        dfi_ovra_log("prxy: checkPresentImages: found file to remove: %s (last used: %s)", path.c_str(),
                     tTime(candidateTime).format("%Y-%m-%d %H:%M:%S").c_str());
        // A file that will not go would be found again and again.
        if (!fileRemove(path, false, "to many images present")) break;
        images = listAvailableImages(false);
    }
}
