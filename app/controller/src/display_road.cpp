// The one road of every display update: a request becomes an update task
// of the refresh engine.
#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "facade.h"
#include "refresh/pk_platform.h"

bool pk_proxy::showImageToDisplay(const tString& file, uint16_t logicalDisplay, bool queueWhenBusy,
                                  bool clearScreen, bool removeFile, bool realtime, teUpdateSource source,
                                  const tString& id) {
    if (!pProxy_save.load() || file.empty()) {
        dfi_ovra_log("prxy: invalid image");
        return false;
    }
    tEpdcOpCfg op;
    getEpdcOpCfg(&op);
    // A key press wants an answer at once; comparing pictures costs time.
    const bool omitComparison = (source == UPD_SRC_CHAIN_KEY || source == UPD_SRC_SLIDESHOW_KEY) &&
                                op.omitImageComparissonOnKeyStroke;
    // Neither the mode for visually handicapped users, the realtime frames
    // nor speech exist in this version: no inversion, no realtime time-out,
    // no speech text.
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) {
        return p.updateDisplay(file, logicalDisplay, queueWhenBusy, clearScreen, false, removeFile, realtime,
                               source, omitComparison, id, tString());
    });
}

bool pk_proxy::showImageToDefaultDisplay(const tString& file, bool removeFile, teUpdateSource source) {
    if (!pProxy_save.load()) return false;
    if (file.empty()) {
        dfi_ovra_log("prxy: error: can't show image without name");
        return false;
    }
    return showImageToDisplay(file, getDefaultLogicalDisplay(), false, false, removeFile, false, source, tString());
}

bool pk_proxy::fileIsEnlistedForUpdate(const tString& file) {
    return reach(&pk_proxy::platform_, false, [&](pk_platform& p) { return p.fileIsEnlisted(file); });
}
