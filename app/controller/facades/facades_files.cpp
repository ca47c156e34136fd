// Facades over the files of the work directory and the system image
// directory, and the per-image settings of the file list (lock "_f").
#include "core/dfi_ovra_log.h"
#include "core/pk_fileList.h"
#include "facade.h"
#include "file_types.h"
#include "kt/safe_name.h"
#include "kt/tBlob.h"
#include "kt/tFile.h"

tString pk_proxy::getFilenameWithPath(const tString& name, bool systemImage) {
    // Only the last path component of name is kept, so any directory part the caller sends never
    // reaches the path. A name that fails isSafeBaseName yields an empty string, which callers
    // treat as not found.
    const tString base = name.fileName();
    if (!kt::isSafeBaseName(base)) return tString();
    return (systemImage ? s_sSysImageDirectory : s_sWorkDirectory) + base;
}

// Skips empty names and files whose type ovra::img_isSupported rejects.
tStringList pk_proxy::listImages(const tString& directory) {
    tStringList images;
    for (const tString& name : tFileInfo::getFileList(directory.c_str(), false))
        if (!name.empty() && ovra::img_isSupported(name)) images.push_back(name);
    return images;
}

tStringList pk_proxy::listAvailableImages(bool slideshowOnly) {
    if (!pProxy_save.load()) return tStringList();
    tStringList images = listImages(s_sWorkDirectory);
    if (!slideshowOnly) return images;
    // Keeps only images whose entry in the file list (lock "_f") has the slideshow flag set. An
    // image with no entry is dropped, and with no file list the result is empty.
    return reach(&pk_proxy::fileList_, tStringList(), [&](pk_fileList& f) {
        tStringList shown;
        for (const tString& name : images) {
            tImageInfo info;
            if (f.getFileConfig(name, &info) && info.slideshow) shown.push_back(name);
        }
        return shown;
    });
}

tStringList pk_proxy::listSystemImages() {
    if (!pProxy_save.load()) return tStringList();
    return listImages(s_sSysImageDirectory);
}

tString pk_proxy::getImageNameByUid(uint64_t id) {
    // The whole id must match: "image_id12" is no mark of image 123.
    const tString mark = "image_id" + tString::fromUInt(id);
    for (const tString& name : listAvailableImages(false)) {
        // Every occurrence of the mark is tried. For id 12, "x_image_id123_image_id12.png" fails
        // at the first hit because a '3' follows, then matches at the second hit because a '.'
        // follows.
        for (size_t at = name.find(mark); at != tString::npos; at = name.find(mark, at + 1)) {
            const size_t after = at + mark.size();
            if (after == name.size() || name[after] < '0' || name[after] > '9') return name;
        }
    }
    return tString();
}

bool pk_proxy::getFileContent(const tString& name, tBlob* out, bool systemImage) {
    if (!out || name.empty()) return false;
    // out is cleared before the path checks, so every false result after this point leaves it
    // empty.
    out->clear();
    const tString path = getFilenameWithPath(name, systemImage);
    if (path.empty() || !tFileInfo::exists(path.c_str())) return false;
    return out->loadFromFile(path.c_str());
}

bool pk_proxy::filePresent(const tString& name, tString* sha1, bool systemImage) {
    if (name.empty()) return false;
    const tString path = getFilenameWithPath(name, systemImage);
    // A missing or rejected file clears sha1, so a stale hash never survives a negative answer.
    if (path.empty() || !tFileInfo::exists(path.c_str())) {
        if (sha1) sha1->clear();
        return false;
    }
    if (sha1) *sha1 = tFileInfo::sha1(path.c_str());
    return true;
}

bool pk_proxy::getFileConfig(const tString& file, tImageInfo* out) {
    if (!out || !pProxy_save.load()) return false;
    if (!reach(&pk_proxy::fileList_, false, [&](pk_fileList& f) { return f.getFileConfig(file, out); })) return false;
    // The buffered flag comes from the image buffer of the default logical display and overwrites
    // whatever the file list stored.
    out->buffered = imgBuf_imgBuffered_ts(file.fileName(), static_cast<uint8_t>(getDefaultLogicalDisplay()));
    return true;
}

bool pk_proxy::setFileConfig(tImageInfo* info, bool quiet, bool saveFileInfo, bool saveSpeechInfo) {
    if (!info) return false;
    const bool stored = reach(&pk_proxy::fileList_, false, [&](pk_fileList& f) {
        return f.setFileConfig(info, quiet, saveFileInfo, saveSpeechInfo);
    });
    // The text is kept, but no speech is prepared for it; only a log line records that.
    if (stored && !info->ttsText.empty())
        dfi_ovra_log("prxy: speech for %s not prepared, no sound component", info->name.c_str());
    return stored;
}
