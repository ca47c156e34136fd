/*
 * Holds the alternative-image settings (an operation mode and an activation mode) and a list of
 * relations, each linking a reference image to its alternative image, with every path confined to
 * one work directory. readVhcmSettings_ts sets the work directory and fills the store from the
 * vhcm section of an XML document. The assign, remove and lookup methods change or query the
 * relations, and writeVhcmSettings_ts emits the section again. Every method here that touches
 * state holds lock_; imagePath reads workDir_ without locking and is only called from methods that
 * already hold it.
 */
#include "core/vhcm_store.h"

#include <algorithm>

#include "core/dfi_ovra_log.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tXML.h"

namespace {

// Used when the file has no opMode attribute; readVhcmSettings_ts clamps a read value into
// 0..OP_MODE_MAX, so "7" becomes 2 and "-4" becomes 0.
constexpr int64_t OP_MODE_DEFAULT = 2;
constexpr int64_t OP_MODE_MAX = 2;

// A directory of the same name does not count; relations are read and written only while both of
// their images pass this check.
bool isFile(const tString& path) { return tFileInfo::exists(path.c_str()) && !tFileInfo::isDirectory(path.c_str()); }

} // namespace

tVhcmStore::tVhcmStore() = default;
tVhcmStore::~tVhcmStore() = default;

// Returns false only for a null out; both modes are copied under the lock, so a concurrent setVhcm
// is never seen half done.
bool tVhcmStore::getVhcm(tVhcm* out) const {
    if (!out) return false;
    tLockGuard lock(lock_, "getVhcm");
    out->opMode = settings_.opMode;
    out->activationMode = settings_.activationMode;
    return true;
}

// Unlike readVhcmSettings_ts, this stores opMode as given, with no clamping to OP_MODE_MAX.
bool tVhcmStore::setVhcm(tVhcm* in) {
    if (!in) return false;
    tLockGuard lock(lock_, "setVhcm");
    settings_.opMode = in->opMode;
    settings_.activationMode = in->activationMode;
    return true;
}

// Relations already held keep their full paths under the old directory, so after a change
// imagePath resolves names against the new one and lookups no longer match them.
void tVhcmStore::vhcm_setWorkDirectory_ts(const tString& workDir) {
    tLockGuard lock(lock_, "vhcm_setWorkDirectory_ts");
    workDir_ = workDir.completePath();
}

// A name may be bare or carry the work directory as a prefix: with workDir_ "/w/", both "a.png"
// and "/w/a.png" give bare "a.png" and path "/w/a.png". What remains must pass kt::isSafeBaseName;
// otherwise the result is false and path is left untouched.
bool tVhcmStore::imagePath(const tString& name, tString& path) const {
    tString bare = name;
    if (!workDir_.empty() && name.startsWith(workDir_.c_str())) bare = name.substr(workDir_.size());
    if (!kt::isSafeBaseName(bare)) return false;
    path = workDir_ + bare;
    return true;
}

// Only the relations go; opMode, activationMode and the work directory stay.
void tVhcmStore::clearVhcmSettings_ts() {
    tLockGuard lock(lock_, "clearVhcmSettings_ts");
    relations_.clear();
}

bool tVhcmStore::vhcm_assignImageToRefImage_ts_(const tString& refImg, const tString& vhcmImg) {
    tLockGuard lock(lock_, "vhcm_assignImageToRefImage_ts_");
    pk_vhcm_image r;
    // Both names are resolved before the list is touched, so a refused pair leaves every relation
    // as it was.
    if (!imagePath(refImg, r.refImg) || !imagePath(vhcmImg, r.vhcmImg)) {
        dfi_ovra_log("vhcm: relation \"%s\" to \"%s\" names an image outside the work directory, refused",
                     refImg.c_str(), vhcmImg.c_str());
        return false;
    }
    // An image assigned to itself is refused without a log line.
    if (r.refImg == r.vhcmImg) return false;
    // Drops any earlier relation of this reference image, so each reference has at most one
    // alternative and the newest goes to the end; several references may still share one
    // alternative.
    relations_.erase(std::remove_if(relations_.begin(), relations_.end(),
                                    [&](const pk_vhcm_image& x) { return x.refImg == r.refImg; }),
                     relations_.end());
    relations_.push_back(std::move(r));
    return true;
}

bool tVhcmStore::vhcm_removeAssignement_ts_(const tString& refImg) {
    tLockGuard lock(lock_, "vhcm_removeAssignement_ts_");
    tString path;
    if (!imagePath(refImg, path)) return false;
    const size_t before = relations_.size();
    relations_.erase(std::remove_if(relations_.begin(), relations_.end(),
                                    [&](const pk_vhcm_image& x) { return x.refImg == path; }),
                     relations_.end());
    // True only when at least one relation was removed; an unresolvable name and an unknown
    // reference both give false.
    return relations_.size() != before;
}

tString tVhcmStore::vhcm_getAssignedVhcmImage_(const tString& refImg) const {
    tLockGuard lock(lock_, "vhcm_getAssignedVhcmImage_");
    tString path;
    // An unresolvable name and a reference without a relation both give an empty string, so
    // callers cannot tell them apart.
    if (!imagePath(refImg, path)) return tString();
    for (const pk_vhcm_image& r : relations_)
        if (r.refImg == path) return r.vhcmImg;
    return tString();
}

tString tVhcmStore::vhcm_getAssignedReferenceImage_(const tString& vhcmImg) const {
    tLockGuard lock(lock_, "vhcm_getAssignedReferenceImage_");
    tString path;
    if (!imagePath(vhcmImg, path)) return tString();
    // With several references sharing one alternative, the first in list order wins: assigning a→c
    // and then b→c makes c's reference a.
    for (const pk_vhcm_image& r : relations_)
        if (r.vhcmImg == path) return r.refImg;
    return tString();
}

void tVhcmStore::readVhcmSettings_ts(tXML* xml, const tString& workDir) {
    // A null document leaves every setting as it was.
    if (!xml) return;
    tLockGuard lock(lock_, "readVhcmSettings_ts");
    // Set first, because each relation path below is built as workDir_ plus the file name.
    workDir_ = workDir.completePath();
    relations_.clear();
    const tXMLNode section = xml->first("/ovra/vhcm");
    const int64_t opMode = section.attrIntDef("opMode", OP_MODE_DEFAULT);
    // The value is clamped while still 64-bit, so the cast to int32_t cannot wrap.
    settings_.opMode = int32_t(std::min(std::max<int64_t>(opMode, 0), OP_MODE_MAX));
    settings_.activationMode = int32_t(section.attrIntDef("activationMode", 0));
    // The predicate skips relations lacking either attribute, without a log line.
    for (const tXMLNode& n : xml->select("/ovra/vhcm/relations/relation[@refImg and @vhcmImg]")) {
        const tString ref = n.attrUTF8("refImg"), alt = n.attrUTF8("vhcmImg");
        pk_vhcm_image r;
        // Names in the file must be bare file names; something like "../a.png" is logged and
        // skipped.
        if (!kt::isSafeBaseName(ref) || !kt::isSafeBaseName(alt)) {
            dfi_ovra_log("vhcm: relation \"%s\" to \"%s\" names no plain file, left out", ref.c_str(), alt.c_str());
            continue;
        }
        r.refImg = workDir_ + ref;
        r.vhcmImg = workDir_ + alt;
        // Relations whose images are gone are dropped silently. Repeated reference images are not
        // merged here, and lookups then find the first one.
        if (isFile(r.refImg) && isFile(r.vhcmImg)) relations_.push_back(std::move(r));
    }
}

void tVhcmStore::writeVhcmSettings_ts(const tXMLNode& root) const {
    tLockGuard lock(lock_, "writeVhcmSettings_ts");
    const tXMLNode section = root.addChildUTF8("vhcm");
    section.setAttrUTF8("opMode", tString::fromInt(settings_.opMode).c_str());
    section.setAttrUTF8("activationMode", tString::fromInt(settings_.activationMode).c_str());
    const tXMLNode relations = section.addChildUTF8("relations");
    for (const pk_vhcm_image& r : relations_) {
        // Relations whose files vanished after assignment are left out of the file but stay in
        // memory.
        if (!isFile(r.refImg) || !isFile(r.vhcmImg)) continue;
        const tXMLNode n = relations.addChildUTF8("relation");
        // Only the file name is written; readVhcmSettings_ts prepends the work directory again.
        n.setAttrUTF8("refImg", r.refImg.fileName().c_str());
        n.setAttrUTF8("vhcmImg", r.vhcmImg.fileName().c_str());
    }
}
