// The "getFileList" telegram: the images, system images, fonts and log
// files of the sign with their sizes and, when asked, checksums.
#include <algorithm>
#include <set>

#include "core/tImageInfo.h"
#include "json/tJson.h"
#include "kt/tFile.h"
#include "server/pk_protocolSlave.h"

namespace {

// Bare names, sorted, without repeats or empty names.
std::set<tString> bareNames(const tStringList& listed) {
    // fileName() drops any directory part, and the set removes repeats and sorts. For example,
    // "a/x.png" and "b/x.png" yield a single "x.png".
    std::set<tString> names;
    for (const tString& entry : listed) {
        const tString name = entry.fileName();
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// directory is joined to name with no separator added, so it must end in '/', as the font
// directory built below does.
tJson fileEntry(const tString& directory, const tString& name, bool withChecksum) {
    const tString path = directory + name;
    tJson item;
    item.set("name", name);
    item.set("size", tFileInfo::size(path.c_str()));
    // The checksum is computed only on request, since hashing reads the whole file.
    if (withChecksum) item.set("checksum", tFileInfo::sha1(path.c_str()));
    return item;
}

} // namespace

// Lists images, system images, fonts and logs, each sorted by bare name. Fonts and logs are listed
// unless turned off; checksums are off unless asked for. Each image entry also carries its
// assigned image, speech text, slideshow key and fallback flags from its stored configuration.
bool pk_protocolSlave::jsonGetFileList(tJson& request, tJson& response) {
    bool listFonts = true, listLogs = true, withChecksum = false;
    request.getBool("listFonts", listFonts);
    request.getBool("listLogs", listLogs);
    request.getBool("checksum", withChecksum);
    const tString& workDir = methods_->workDir();

    tJson images = tJson::array();
    for (const tString& name : bareNames(methods_->listAvailableImages(false))) {
        tJson item = fileEntry(workDir, name, withChecksum);
        tImageInfo info;
        methods_->getFileConfig(name, &info);
        item.set("vhcmImg", methods_->getAssignedVhcmImage(name));
        item.set("ttsText", info.ttsText);
        item.set("key", info.slideshow);
        item.set("removeOnFallback", info.removeOnPcdiFallback);
        item.set("removeTtsOnFallback", info.removeTtsOnPcdiFallback);
        images.addToArray(nullptr, item);
    }
    response.set("images", images);

    tJson sysImages = tJson::array();
    const tString& sysDir = methods_->sysImgDir();
    for (const tString& name : bareNames(methods_->listSystemImages()))
        sysImages.addToArray(nullptr, fileEntry(sysDir, name, withChecksum));
    response.set("sysImages", sysImages);

    if (listFonts) {
        const tString fontDir = workDir + "fonts/";
        tJson fonts = tJson::array();
        for (const tString& name : bareNames(tFileInfo::getFileList(fontDir.c_str(), false)))
            fonts.addToArray(nullptr, fileEntry(fontDir, name, withChecksum));
        response.set("fonts", fonts);
    }
    if (listLogs) {
        tJson logs = tJson::array();
        for (const tString& name : bareNames(tFileInfo::getFileList(workDir.c_str(), false, ".log")))
            logs.addToArray(nullptr, fileEntry(workDir, name, false));
        response.set("logs", logs);
    }
    response.set("errorCode", 0);
    return true;
}
