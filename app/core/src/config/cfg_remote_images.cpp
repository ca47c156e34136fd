// Images fetched from remote links: each link, the logical display it is
// shown on and whether it is fetched again when it changes.
#include "config/cfg_section.h"

namespace {

// Each remoteImage element that has a link attribute becomes one entry, and elements without a
// link are skipped. A missing frame reads as 0, and a frame outside 0..255 keeps only its low 8
// bits, so 300 is stored as 44. Update is on only for the trimmed text "true" or "1". The whole
// list then replaces the store's list.
void readRemoteImages(pk_config& c, tXML& xml, const tCfgSection&) {
    tRemoteFileList list;
    for (const tXMLNode& n : xml.select("/ovra/images/remoteImages/remoteImage[@link]")) {
        const tString update = n.attr("update").trim();
        list.add(n.attrUTF8("link"), static_cast<unsigned char>(n.attrIntDef("frame", 0)),
                 update == "true" || update == "1");
    }
    c.setRemoteImageList(&list);
}

// Works on a copy of the store's list. Update is always written as "true" or "false", which
// readRemoteImages reads back unchanged.
void writeRemoteImages(pk_config& c, const tXMLNode& root, const tCfgSection&) {
    tRemoteFileList list;
    c.getRemoteImageList(&list);
    const tXMLNode images = cfgElement(root, "images/remoteImages");
    for (unsigned int i = 0; i < list.count(); ++i) {
        const tRemoteFile* f = list.get(i);
        const tXMLNode n = images.addChildUTF8("remoteImage");
        n.setAttrUTF8("link", f->link.c_str());
        n.setAttrUTF8("frame", tString::fromInt(f->frame).c_str());
        n.setAttrUTF8("update", f->update ? "true" : "false");
    }
}

} // namespace

// A null out returns false. The copy is made under the list's lock, and it is skipped when out is
// the store's own list.
bool pk_config::getRemoteImageList(tRemoteFileList* out) {
    if (!out) return false;
    tLockGuard lock(remoteImagesLock_, "getRemoteImageList");
    if (out != &remoteImages_) *out = remoteImages_;
    return true;
}

// Mirrors getRemoteImageList: a null input returns false, and the assignment is skipped when in
// already is the store's list.
bool pk_config::setRemoteImageList(tRemoteFileList* in) {
    if (!in) return false;
    tLockGuard lock(remoteImagesLock_, "setRemoteImageList");
    if (in != &remoteImages_) remoteImages_ = *in;
    return true;
}

// Has no attribute table, so only its own reader and writer run, at read step 10.
extern const tCfgSection cfgSectionRemoteImages = {"remoteImages", 10, nullptr, 0, readRemoteImages,
                                                   writeRemoteImages};
