/*
 * Two image actions: one links a vhcm image to a reference image, the other removes that link.
 * Both read names from the form, check them with plainName, and call the controller's table; the
 * assign action also checks that both files exist in the work directory. A successful change is
 * logged and the configuration saved; a failure logs or returns without further change.
 */
#include "webstatus/pk_wa_imageVhcm.h"

#include "core/dfi_ovra_log.h"
#include "core/pk_user.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web.h"

namespace {

// The form sends blanks as "+"; a literal "+" is taken for a blank too.
tString formName(const tWebQuery& query, const char* key) {
    tString name = query.value(key);
    for (char& c : name)
        if (c == '+') c = ' ';
    return name;
}

bool isFile(const tString& path) { return tFileInfo::exists(path.c_str()) && !tFileInfo::isDirectory(path.c_str()); }

const tString& workDir(tstPkGeneralMethods* m) {
    static const tString none;
    // Without a workDir call the paths are the bare names, relative to the process's working
    // directory.
    return m->workDir ? m->workDir() : none;
}

// A name from the form names a file of the work directory only when it is
// a plain name; anything else would let the form probe or store any path.
bool plainName(const tString& name, const char* key) {
    // A refusal is logged with the form key rather than the value.
    if (kt::isSafeBaseName(name)) return true;
    dfi_ovra_log("webI: %s is no plain file name", key);
    return false;
}

} // namespace

pk_wa_imageAssignVhcmImg::pk_wa_imageAssignVhcmImg(tstPkGeneralMethods* methods)
    : tWebAction("/img/assignVhcmImg.act", "/images.html"), methods_(methods) {}

bool pk_wa_imageAssignVhcmImg::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightImages); }

void pk_wa_imageAssignVhcmImg::handleAction(const char* query) {
    if (!query) return;
    const tWebQuery q(query);
    const tString vhcm = formName(q, "vhcmImg");
    const tString reference = formName(q, "refName");
    if (!plainName(vhcm, "vhcmImg") || !plainName(reference, "refName")) return;
    const tString v = workDir(methods_) + vhcm;
    const tString r = workDir(methods_) + reference;
    // Both files must exist as plain files before the controller is asked; the log shows the full
    // paths.
    if (!isFile(v) || !isFile(r)) {
        dfi_ovra_log("webI: images do not exist ('%s' and/or '%s')", v.c_str(), r.c_str());
        return;
    }
    // The controller gets the bare names, reference first; a missing call counts as a failure.
    if (!methods_->assignImageToRefImage || !methods_->assignImageToRefImage(reference, vhcm)) {
        dfi_ovra_log("webI: error while assigning '%s' as vhcm image to '%s' occured", v.c_str(), r.c_str());
        return;
    }
    dfi_ovra_log("webI: successful assigned '%s' as vhcm image to '%s'", v.c_str(), r.c_str());
    // Saved only after a successful assignment, so a refused one leaves the stored configuration
    // as it was.
    if (methods_->saveConfig) methods_->saveConfig("vhcm assignment");
}

pk_wa_imageRemoveVhcmAssignement::pk_wa_imageRemoveVhcmAssignement(tstPkGeneralMethods* methods)
    : tWebAction("/img/removeVhcmAssignement.act", "/images.html"), methods_(methods) {}

bool pk_wa_imageRemoveVhcmAssignement::isAllowed(mg_connection* conn) {
    return pk_web::userHasRight(conn, rightImages);
}

void pk_wa_imageRemoveVhcmAssignement::handleAction(const char* query) {
    if (!query) return;
    const tWebQuery q(query);
    const tString vhcm = formName(q, "vhcmName");
    const tString reference = formName(q, "refName");
    // Only the reference name decides what is removed; the vhcm name appears only in the log line,
    // so it is not checked.
    if (!plainName(reference, "refName")) return;
    if (!methods_->removeVhcmAssignement || !methods_->removeVhcmAssignement(reference)) return;
    dfi_ovra_log("webI: successful removed assignement ('%s' was vhcm image for '%s')",
                 (workDir(methods_) + vhcm).c_str(), (workDir(methods_) + reference).c_str());
    if (methods_->saveConfig) methods_->saveConfig("vhcm unassignment");
}
