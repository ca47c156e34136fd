/*
 * Keeps two lists for one image directory. The first holds numbered transfer entries (pk_file),
 * which a sender fills chunk by chunk. The second holds image-information records, stored in
 * fileInfo.xml and ttsInfo.xml beside the images. A transfer runs createNewFile, then addToFile
 * for each chunk into a "~" partial file, then completeFileCreation, which flushes the partial
 * file and moves it under its final name; loadDirectory rebuilds the numbered list from disk but
 * keeps running transfers. Records are guarded by lock_, while saveMutex_ serializes writing the
 * XML files and clearing their atomic-write leftovers. Saves rewrite a file only when its SHA-1
 * differs, and they set the flag that configChanged reads and resets.
 */
#include "core/pk_fileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "core/dfi_ovra_log.h"
#include "core/image_info_file.h"
#include "core/own_files.h"
#include "core/pk_sys.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

// Appended to an image's name while its transfer runs; loadDirectory deletes such partial files
// unless their transfer is still listed as incomplete.
const char kTransferSuffix[] = "~";
const char kFileInfo[] = "fileInfo.xml";
const char kTtsInfo[] = "ttsInfo.xml";

// A record with only the name set, every other field at tImageInfo's defaults; used wherever a
// name has no record yet.
tImageInfo defaultInfo(const tString& name) {
    tImageInfo r;
    r.name = name;
    return r;
}

// Station-bus names become paths in the image directory: only a bare name
// that cannot climb out of it or hide a line break in a log is taken.
bool acceptableTransferName(const tString& name) {
    // The extra test also turns away names that merely contain two dots, such as "a..b.png".
    return kt::isSafeBaseName(name) && !name.contains("..");
}

// Writes all length bytes at offset, continuing after short writes and retrying on EINTR. A
// zero-byte result or any other error gives false with errno from that call. A length of 0 returns
// true without a call.
bool writeAt(int fd, const unsigned char* data, size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, length, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= size_t(n);
        offset += n;
    }
    return true;
}

} // namespace

// An empty directory stays empty, which makes loadDirectory and saveImageInfoList return without
// touching disk; every later path is directory_ followed directly by a file name.
pk_fileList::pk_fileList(tString imageDirectory, AcceptFunction accept, RemoveFunction remove)
    : directory_(imageDirectory.empty() ? imageDirectory : imageDirectory.completePath()),
      accept_(accept),
      remove_(remove) {
    dfi_ovra_log("fLst: start file list ...");
    dfi_ovra_log("fLst: start file list ... o.k.");
}

pk_fileList::~pk_fileList() = default;

// Only a safe base name is looked up, so a name with a path part gives false; a directory of that
// name does not count as an image.
bool pk_fileList::imageExists(const tString& name) const {
    if (!kt::isSafeBaseName(name)) return false;
    const tString path = directory_ + name;
    return tFileInfo::exists(path.c_str()) && !tFileInfo::isDirectory(path.c_str());
}

// ---- numbered entries ------------------------------------------------------

unsigned pk_fileList::loadDirectory() {
    // Returns the size of the rebuilt list; with no directory, files_ is left untouched and 0 is
    // returned.
    if (directory_.empty()) return 0;
    // A transfer still running keeps its partial file and its number.
    std::vector<std::pair<tString, uint16_t>> inTransfer;
    for (const auto& f : files_)
        if (!f->complete) inTransfer.emplace_back(f->name, f->number);
    // Clearing invalidates every pk_file pointer handed out before; the incomplete entries are
    // re-added below.
    files_.clear();
    {
        // Taking saveMutex_ keeps this cleanup from deleting the temporary file of a save running
        // on another thread.
        std::lock_guard<std::mutex> saving(saveMutex_);
        tFile::removeAtomicLeftovers((directory_ + kFileInfo).c_str());
        tFile::removeAtomicLeftovers((directory_ + kTtsInfo).c_str());
    }
    loadImageInfoList();

    for (const tString& path : tFileInfo::getFileList(directory_.c_str(), true)) {
        const tString name = path.fileName();
        // A partial file such as "a.png~" survives only if "a.png" was an incomplete entry before
        // the clear, and partial files are never listed themselves.
        if (name.endsWith(kTransferSuffix)) {
            const tString target = name.substr(0, name.size() - 1);
            bool running = false;
            for (const auto& t : inTransfer) running = running || t.first == target;
            if (!running) tFile::removeFile(path.c_str());
            continue;
        }
        // Without an accept callback nothing is listed; each accepted name gets the lowest free
        // number, in listing order.
        if (accept_ && !enlisted(name) && accept_(name)) add(name);
    }
    // Running transfers get their old numbers back. checkNumber first moves any entry that took
    // the number meanwhile, so numbers stay unique.
    for (const auto& t : inTransfer) {
        pk_file* f = get(t.first);
        if (!f) f = add(t.first);
        if (!f) continue;
        checkNumber(t.second);
        f->number = t.second;
        f->complete = false;
    }
    return unsigned(files_.size());
}

// Number 0 is never handed out and signals "none". The scan runs over a bitmap of used numbers:
// with 1, 2 and 4 taken it returns 3, and with all 65535 taken it returns 0.
uint16_t pk_fileList::lowestFreeNumber() const {
    std::vector<bool> used(65536, false);
    for (const auto& f : files_) used[f->number] = true;
    for (unsigned n = 1; n < used.size(); ++n)
        if (!used[n]) return uint16_t(n);
    return 0;
}

// Returns nullptr when no number is free. The entry keeps only the file-name part, and duplicates
// are not checked here, so callers try get first.
pk_file* pk_fileList::add(const tString& name) {
    const uint16_t number = lowestFreeNumber();
    if (number == 0) return nullptr;
    files_.push_back(std::make_unique<pk_file>(name.fileName(), number));
    return files_.back().get();
}

pk_file* pk_fileList::get(const tString& name) {
    for (const auto& f : files_)
        if (f->name == name) return f.get();
    return nullptr;
}

void pk_fileList::clear() { files_.clear(); }

pk_file* pk_fileList::getFileByNumber(uint16_t number) {
    for (const auto& f : files_)
        if (f->number == number) return f.get();
    return nullptr;
}

// Empty when the number is unknown; checksum treats that as failure.
tString pk_fileList::filename(uint16_t number) {
    const pk_file* f = getFileByNumber(number);
    return f ? directory_ + f->name : tString();
}

// The three refusals each log their reason and leave the list and the disk unchanged.
bool pk_fileList::createNewFile(const tString& name, uint16_t number) {
    if (!acceptableTransferName(name)) {
        dfi_ovra_log("fLst: transfer of file '%s' refused: no plain file name", name.c_str());
        return false;
    }
    // Only pictures travel this way: a transfer named like the configuration
    // or another file the sign keeps beside its images would replace it.
    if (ovra::file_isKeptBySystem(name)) {
        dfi_ovra_log("fLst: transfer of file '%s' refused: the program's own file", name.c_str());
        return false;
    }
    if (accept_ && !accept_(name)) {
        dfi_ovra_log("fLst: transfer of file '%s' refused: not a displayable file", name.c_str());
        return false;
    }
    const tString path = directory_ + name;
    // The old image and any stale partial file go before the first chunk. So the partial file
    // starts empty, and addToFile accepts only offset 0 until data arrives.
    tFile::removeFile(path.c_str());
    tFile::removeFile((path + kTransferSuffix).c_str());
    pk_sys::sync_("pk_fileList::createNewFile");
    pk_file* f = get(name);
    if (!f) f = add(name);
    if (!f) return false;
    // This entry takes the sender's number after checkNumber has moved any other holder, or this
    // entry itself, to a free number.
    checkNumber(number);
    f->number = number;
    f->complete = false;
    return true;
}

// Only the first holder is moved, and it goes to the lowest free number, computed while the holder
// still counts as used. The argument is returned unchanged.
uint16_t pk_fileList::checkNumber(uint16_t number) {
    for (const auto& f : files_) {
        if (f->number != number) continue;
        const uint16_t free = lowestFreeNumber();
        dfi_ovra_log("change file number for file %s from %d to %d", f->name.c_str(), int(number), int(free));
        f->number = free;
        break;
    }
    return number;
}

// Returns nullptr for an unknown number, null data with a nonzero length, or an open, stat or
// write failure. With 1000 bytes on disk, offset 1000 appends, offset 500 overwrites from byte
// 500, and offset 1200 is refused.
pk_file* pk_fileList::addToFile(const unsigned char* data, uint16_t length, uint16_t number, uint32_t offset) {
    pk_file* f = getFileByNumber(number);
    if (!f || (!data && length > 0)) return nullptr;
    const tString path = directory_ + f->name + kTransferSuffix;
    // No O_TRUNC, so earlier chunks survive; each chunk opens the file again.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        dfi_ovra_log("fLst: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    // A chunk lands where the sender says; one beyond the end would leave
    // a hole of zeros in the image, so the sender has to send what is
    // missing first.
    if (ok && uint64_t(offset) > uint64_t(st.st_size)) {
        dfi_ovra_log("fLst: chunk for %s at offset %u refused, file holds %lld bytes", f->name.c_str(),
                     unsigned(offset), (long long)st.st_size);
        ok = false;
    } else if (ok) {
        ok = writeAt(fd, data, length, off_t(offset));
        if (!ok) dfi_ovra_log("fLst: writing %s failed: %s", path.c_str(), std::strerror(errno));
    }
    ::close(fd);
    return ok ? f : nullptr;
}

// Fails when no chunk ever created the partial file. On any failure the entry stays incomplete, so
// loadDirectory keeps the partial file.
bool pk_fileList::completeFileCreation(uint16_t number) {
    pk_file* f = getFileByNumber(number);
    if (!f) return false;
    dfi_ovra_log("FILE: ============ finishing file transfer ============");
    const tString path = directory_ + f->name;
    const tString partial = path + kTransferSuffix;
    // The bytes reach the disk before the name does, so a power cut leaves
    // the old state or the whole file.
    const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        dfi_ovra_log("fLst: no data received for %s", f->name.c_str());
        return false;
    }
    ::fsync(fd);
    ::close(fd);
    if (!tFile::moveIntoPlace(partial.c_str(), path.c_str())) {
        dfi_ovra_log("fLst: cannot complete %s", path.c_str());
        return false;
    }
    f->complete = true;
    return true;
}

// Hashes the file under its final name, not the "~" partial file.
tString pk_fileList::checksum(uint16_t number) {
    const tString path = filename(number);
    if (path.empty()) return tString();
    const tString sum = tFileInfo::sha1(path.c_str());
    dfi_ovra_log("checksum for file %s is %s", path.c_str(), sum.c_str());
    return sum;
}

// ---- image information -----------------------------------------------------

tImageInfo* pk_fileList::info_nts(const tString& name) {
    // The caller must hold lock_; the pointer is valid only until records_ next changes.
    for (tImageInfo& r : records_)
        if (r.name == name) return &r;
    return nullptr;
}

// The list is cleared first, so a missing or unparsable fileInfo.xml leaves no records and returns
// false; a missing ttsInfo.xml only leaves the texts empty.
bool pk_fileList::loadImageInfoList() {
    clearImageInfoList();
    tString metaText;
    std::vector<tImageInfo> parsed;
    if (!metaText.loadFromFile((directory_ + kFileInfo).c_str()) || !readImageInfoXml(metaText, parsed)) {
        dfi_ovra_log("fLst: error loading image info list");
        return false;
    }
    std::map<tString, tString> texts;
    tString ttsText;
    if (ttsText.loadFromFile((directory_ + kTtsInfo).c_str())) readTtsInfoXml(ttsText, texts);

    std::vector<tImageInfo> loaded;
    // A record equal to an earlier one in name, id and checksum is skipped; the same name with
    // another id is kept twice.
    std::set<std::tuple<tString, uint64_t, tString>> seen;
    unsigned position = 0;
    for (tImageInfo& r : parsed) {
        // Counts every parsed record, skipped ones included, so logged positions follow the file
        // order.
        ++position;
        // Without an accept callback every record is dropped.
        if (!accept_ || !imageExists(r.name) || !accept_(r.name)) continue;
        const auto text = texts.find(r.name);
        if (text != texts.end()) r.ttsText = text->second;
        if (!seen.emplace(r.name, r.id, r.checksum).second) continue;
        dfi_ovra_log("fLst: [%01u] : %s (%u)", position, r.name.c_str(), unsigned(r.slideshow));
        loaded.push_back(std::move(r));
    }
    tLockGuard guard(lock_, "pk_fileList::loadImageInfoList");
    records_ = std::move(loaded);
    return true;
}

// The hashes are compared ignoring case. Returns true only when the file was rewritten. The change
// time is set even with noChangeNotice, which only holds back the changed_ flag.
bool pk_fileList::saveIfChanged(const char* file, const tString& text, bool noChangeNotice, const char* logLine) {
    const tString path = directory_ + file;
    if (equalsNoCase(tFileInfo::sha1(path.c_str()), text.sha1())) return false;
    if (!tFile::writeFileAtomic(path.c_str(), text.data(), text.size())) {
        dfi_ovra_log("fLst: saving %s failed", path.c_str());
        return false;
    }
    {
        tLockGuard guard(lock_, "pk_fileList::save");
        changeTime_ = tTime::now().format("%d.%m.%Y %H:%M:%S");
        if (!noChangeNotice) changed_ = true;
    }
    dfi_ovra_log("%s", logLine);
    return true;
}

bool pk_fileList::saveImageInfoList(bool noChangeNotice, bool saveMeta, bool saveTts) {
    // The result says whether a save was requested, not whether a file changed.
    if (!savingAllowed || directory_.empty()) return false;
    std::lock_guard<std::mutex> saving(saveMutex_);
    // Records are copied under lock_ and written outside it. Records whose image vanished stay out
    // of the files but remain in records_.
    std::vector<tImageInfo> present;
    {
        tLockGuard guard(lock_, "pk_fileList::saveImageInfoList");
        for (const tImageInfo& r : records_)
            if (imageExists(r.name)) present.push_back(r);
    }
    if (saveMeta) saveIfChanged(kFileInfo, imageInfoToXml(present), noChangeNotice, "fLst: saved file meta info");
    if (saveTts) saveIfChanged(kTtsInfo, ttsInfoToXml(present), noChangeNotice, "fLst: saved file tts info");
    return saveMeta || saveTts;
}

// The caller must hold lock_; returns true when any record was dropped.
bool pk_fileList::dropVanished_nts() {
    const size_t before = records_.size();
    std::vector<tImageInfo> kept;
    kept.reserve(before);
    for (tImageInfo& r : records_)
        if (imageExists(r.name)) kept.push_back(std::move(r));
    records_ = std::move(kept);
    return records_.size() != before;
}

void pk_fileList::refreshImgInfoList(bool noChangeNotice) {
    bool dropped;
    {
        tLockGuard guard(lock_, "pk_fileList::refreshImgInfoList");
        dropped = dropVanished_nts();
    }
    // Both files are rewritten only when a record was dropped.
    if (dropped) saveImageInfoList(noChangeNotice, true, true);
}

void pk_fileList::onPcdiFallback() {
    tStringList toRemove;
    bool textsEmptied = false;
    {
        tLockGuard guard(lock_, "pk_fileList::onPcdiFallback");
        for (tImageInfo& r : records_) {
            if (r.removeOnPcdiFallback) toRemove.push_back(r.name);
            if (r.removeTtsOnPcdiFallback) {
                textsEmptied = textsEmptied || !r.ttsText.empty();
                r.ttsText.clear();
                dfi_ovra_log("fLst: remove tts for file %s (reason: pcdi fallback)", r.name.c_str());
            }
        }
    }
    // The callback belongs to the controller and may come back here.
    if (remove_)
        for (const tString& name : toRemove) remove_(name, false, "fLst, pcdi fallback");
    // A fallback that removed images flags a change; one that only emptied texts does not.
    refreshImgInfoList(toRemove.empty());
    // Emptied texts must not come back with the next start.
    if (textsEmptied) saveImageInfoList(toRemove.empty(), false, true);
}

// Always returns true; an unknown name gets a default record in memory, unsaved, so a later
// setFileConfig finds it. out may be null.
bool pk_fileList::getFileConfig(const tString& name, tImageInfo* out) {
    const tString bare = name.fileName();
    tLockGuard guard(lock_, "pk_fileList::getFileConfig");
    tImageInfo* r = info_nts(bare);
    if (!r) {
        dfi_ovra_log("fLst: no info for file '%s' present, add new info", bare.c_str());
        records_.push_back(defaultInfo(bare));
        r = &records_.back();
    }
    if (out) *out = *r;
    return true;
}

// Updates only an existing record; an unknown name gives false. The stored name is reduced to its
// file-name part and buffered is reset. The result ignores the save's outcome.
bool pk_fileList::setFileConfig(const tImageInfo* info, bool noChangeNotice, bool saveMeta, bool saveTts) {
    if (!info) return false;
    {
        const tString bare = info->name.fileName();
        tLockGuard guard(lock_, "pk_fileList::setFileConfig");
        tImageInfo* r = info_nts(bare);
        if (!r) return false;
        *r = *info;
        r->name = bare;
        r->buffered = false;
    }
    saveImageInfoList(noChangeNotice, saveMeta, saveTts);
    return true;
}

// Does nothing when the image is missing. The checksum is taken from the file as it is now, with
// slideshow and removal-on-fallback off and text removal on.
void pk_fileList::addImageInfo(const tString& name, uint64_t id, const tString& ttsText) {
    const tString bare = name.fileName();
    if (!imageExists(bare)) return;
    const tString sum = tFileInfo::sha1((directory_ + bare).c_str());
    addImageInfo(bare, id, sum, ttsText, false, false, true);
}

// Appended unless a record with the same name, id and checksum exists; the image is not checked
// here.
void pk_fileList::addImageInfo(const tString& name, uint64_t id, const tString& checksum, const tString& ttsText,
                               bool slideshow, bool removeOnPcdiFallback, bool removeTtsOnPcdiFallback) {
    tImageInfo r;
    r.name = name.fileName();
    r.id = id;
    r.checksum = checksum;
    r.ttsText = ttsText;
    r.slideshow = slideshow;
    r.removeOnPcdiFallback = removeOnPcdiFallback;
    r.removeTtsOnPcdiFallback = removeTtsOnPcdiFallback;
    tLockGuard guard(lock_, "pk_fileList::addImageInfo");
    for (const tImageInfo& old : records_)
        if (old.name == r.name && old.id == id && old.checksum == checksum) return;
    records_.push_back(std::move(r));
}

// Creates the record if absent and rewrites only ttsInfo.xml; always returns true.
bool pk_fileList::updateTtsTextForImage_ts(const tString& name, const tString& text, bool noChangeNotice) {
    const tString bare = name.fileName();
    dfi_ovra_log("fLst: update tts text (%u bytes) for file %s", unsigned(text.size()), bare.c_str());
    {
        tLockGuard guard(lock_, "pk_fileList::updateTtsTextForImage_ts");
        tImageInfo* r = info_nts(bare);
        if (r) {
            r->ttsText = text;
        } else {
            tImageInfo fresh = defaultInfo(bare);
            fresh.ttsText = text;
            records_.push_back(std::move(fresh));
        }
    }
    saveImageInfoList(noChangeNotice, false, true);
    return true;
}

// index follows records_ order: file order first, then records added since.
bool pk_fileList::getImageInfo(unsigned index, tString& name, uint64_t& id, tString& checksum) {
    tLockGuard guard(lock_, "pk_fileList::getImageInfo");
    if (index >= records_.size()) return false;
    name = records_[index].name;
    id = records_[index].id;
    checksum = records_[index].checksum;
    return true;
}

std::vector<uint64_t> pk_fileList::getImageUidList() {
    tLockGuard guard(lock_, "pk_fileList::getImageUidList");
    std::vector<uint64_t> ids;
    ids.reserve(records_.size());
    for (const tImageInfo& r : records_) ids.push_back(r.id);
    return ids;
}

void pk_fileList::clearImageInfoList() {
    tLockGuard guard(lock_, "pk_fileList::clearImageInfoList");
    records_.clear();
}

// Read-and-reset: after one change only the first caller sees true.
bool pk_fileList::configChanged() {
    tLockGuard guard(lock_, "pk_fileList::configChanged");
    const bool was = changed_;
    changed_ = false;
    return was;
}

tString pk_fileList::configChanged_timeStamp() {
    tLockGuard guard(lock_, "pk_fileList::configChanged_timeStamp");
    return changeTime_;
}
