// The cache's entry list, its lookups and its thread.
#include "fbc/pk_imgBuffer.h"

#include "core/dfi_ovra_log.h"
#include "file_types.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "tImageBufEntry.h"

namespace {

// Upper bound, in milliseconds, that the destructor waits for the thread to leave its loop.
constexpr int kStopWait_ms = 5500;
// Pause in each pass between the picture check and the remote-file and memory steps.
constexpr int kPassIdle_ms = 175;

} // namespace

// Creates the thread without starting it. The work directory is stored in completed form because
// pathOf() and renderLayout() append names straight to it, so it must already end in a separator.
pk_imgBuffer::pk_imgBuffer(const tString& workDir, getImageOperationSettings_fn getImageOperationSettings,
                           getPortNewFramebuffer_fn getPortNewFramebuffer, getDisplayArray_fn getDisplayArray,
                           logicalDisplayCount_fn logicalDisplayCount, frameById_fn frameById,
                           tstPkGeneralMethods* methods)
    : tThread(false, "imgBuffer"),
      workDir_(workDir.completePath()),
      getImageOperationSettings_(getImageOperationSettings),
      getPortNewFramebuffer_(getPortNewFramebuffer),
      getDisplayArray_(getDisplayArray),
      logicalDisplayCount_(logicalDisplayCount),
      frameById_(frameById),
      methods_(methods) {}

// The thread is stopped first so no pass can touch the list while it is emptied. The log line from
// clear_ts() shows up only when entries were left.
pk_imgBuffer::~pk_imgBuffer() {
    stopAndWaitForExit(kStopWait_ms);
    clear_ts();
}

// One pass of the cache thread. The display settings are fetched outside the mutex and only the
// copy is made under it, so assignImageToArray() always reads a complete set. The picture check
// runs every pass. The remote step and the memory report are skipped when stayIdle() returns
// false.
int pk_imgBuffer::loop() {
    if (getImageOperationSettings_) {
        tstImageOperationSettings fresh;
        getImageOperationSettings_(&fresh);
        std::lock_guard<std::mutex> guard(settingsMutex_);
        settings_ = fresh;
    }
    checkImages_ts();
    if (!stayIdle(kPassIdle_ms)) return 1;
    checkRemoteFiles();
    notifyMemoryConsumption(memoryConsumption());
    return 1;
}

// Maps a bare or full name to a path in the work directory, or to an empty string when the name
// would leave it. A leading work-directory prefix is stripped first, so "a.png" and
// workDir_+"a.png" give the same path. "../a.png" fails the relative-path check and is logged and
// refused.
tString pk_imgBuffer::pathOf(const tString& file) const {
    tString relative = file;
    if (file.startsWith(workDir_.c_str())) relative = file.substr(workDir_.size());
    if (!kt::isSafeRelativePath(relative)) {
        dfi_ovra_log("iBuf: file name refused: '%s'", file.c_str());
        return tString();
    }
    return workDir_ + relative;
}

// Configured entry count when the value lies in [kMinCapacity, kMaxCapacity]. A missing table, a
// missing getter or an out-of-range value falls back to kDefaultCapacity.
int pk_imgBuffer::capacity() const {
    const int configured = methods_ && methods_->get_globalInt ? methods_->get_globalInt(CFG_INT_IMG_BUFFER_COUNT) : -1;
    return configured >= kMinCapacity && configured <= kMaxCapacity ? configured : kDefaultCapacity;
}

// Caller holds listLock_. "Full" includes being over capacity, so a lowered setting keeps evicting
// instead of growing.
bool pk_imgBuffer::full_nts() const { return entries_.size() >= static_cast<size_t>(capacity()); }

// Scans the work directory and renders at most one file per pass. A file counts once any of its
// displays was actually rendered and the last rendering stored an entry. Failed renderings let the
// scan go on to the next file. With 0 logical displays nothing is done.
void pk_imgBuffer::checkImages_ts() {
    const tStringList files = tFileInfo::getFileList(workDir_.c_str(), false);
    const uint8_t displays = logicalDisplayCount_ ? static_cast<uint8_t>(logicalDisplayCount_()) : 0;
    if (displays == 0) return;
    for (const tString& file : files) {
        if (stopRequested()) return;
        if (file.empty() || !ovra::img_isSupported(file)) continue;
        bool lastResult = false;
        bool attempted = false;
        // Each logical display index gets its own entry. A display whose entry is already valid is
        // skipped through the continue inside the locked block.
        for (uint8_t k = 0; k < displays; ++k) {
            bool full = false;
            {
                tLockGuard guard(listLock_, "checkImages");
                full = full_nts();
                if (lookup_nts(file, k, false)) continue;
            }
            // When the list is full, only a file changed later than some buffered entry may push
            // out the least recently used one. Older files wait until someone asks for them.
            if (full) {
                if (!fileIsNewerThanAtLeastOneBufferedFile_ts(file)) continue;
                dfi_ovra_log("iBuf: file '%s' is newer than at least one allready buffered file", file.c_str());
            }
            bool rendered = false;
            const bool result = renderIfMissing(file, k, &rendered);
            if (rendered) {
                attempted = true;
                lastResult = result;
            }
        }
        // An early return also skips the memory recount, so the figure is refreshed only by a pass
        // that finds nothing to render.
        if (attempted && lastResult) return;
    }
    tLockGuard guard(listLock_, "checkImages");
    computeMemoryConsumption_nts();
}

// Base of 4 bytes plus each entry's own cost. It is stored atomically so memoryConsumption() can
// be read without listLock_.
void pk_imgBuffer::computeMemoryConsumption_nts() {
    unsigned bytes = 4;
    for (const auto& entry : entries_) bytes += entry->memoryConsumption();
    memoryConsumption_.store(bytes);
}

// Finds the entry for a file name and display, checking it against the file on disk. Caller holds
// listLock_. Entries that no longer match are erased while scanning, and i is not advanced after
// an erase. Only a returned entry has its lastUse refreshed when touch is set.
tImageBufEntry* pk_imgBuffer::lookup_nts(const tString& file, uint8_t index, bool touch) {
    const tString name = file.fileName();
    const tString path = pathOf(file);
    if (path.empty()) return nullptr;
    const int64_t changeTime = tFileInfo::changeTime(path.c_str());
    for (size_t i = 0; i < entries_.size();) {
        tImageBufEntry& entry = *entries_[i];
        if (entry.logicalDisplay != index || entry.name() != name) {
            ++i;
            continue;
        }
        // Same change time means the rendering is still current, with no hashing needed.
        if (entry.changeTime == changeTime) {
            if (touch) entry.lastUse = tTime::nowUncritical();
            return &entry;
        }
        // Layouts are always rendered again when their time moves, even if their bytes are
        // unchanged.
        if (ovra::file_isXml(file)) {
            dfi_ovra_log("iBuf: file to look for is a xml file, rerender");
            entries_.erase(entries_.begin() + static_cast<long>(i));
            continue;
        }
        // Only the time moved: the entry adopts the new time, so later lookups take the fast path.
        // An empty stored hash never counts as a match.
        if (tFileInfo::sha1(path.c_str()) == entry.sha1 && !entry.sha1.empty()) {
            dfi_ovra_log("iBuf: modification time of file %s changed, but content is the same, renew modification time",
                         name.c_str());
            entry.changeTime = changeTime;
            if (touch) entry.lastUse = tTime::nowUncritical();
            return &entry;
        }
        dfi_ovra_log("iBuf: modification time and content of file %s changed, remove entry", name.c_str());
        entries_.erase(entries_.begin() + static_cast<long>(i));
    }
    return nullptr;
}

// Caller holds listLock_. An older entry for the same name and display is dropped first, so a
// re-render replaces it instead of adding a second one. When the list is full, the entry with the
// smallest lastUse is overwritten in place. The empty check keeps the oldest index valid.
void pk_imgBuffer::addImgBufEntry_nts(std::unique_ptr<tImageBufEntry> entry) {
    const tString name = entry->name();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if ((*it)->logicalDisplay == entry->logicalDisplay && (*it)->name() == name) {
            entries_.erase(it);
            break;
        }
    if (!full_nts() || entries_.empty()) {
        entries_.push_back(std::move(entry));
        return;
    }
    size_t oldest = 0;
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i]->lastUse < entries_[oldest]->lastUse) oldest = i;
    dfi_ovra_log("iBuf: delete old entry and reuse it (%p)", static_cast<void*>(entries_[oldest].get()));
    entries_[oldest] = std::move(entry);
}

// Renders a file for one display unless an entry already exists. renderMutex_ lets one rendering
// run at a time. The lookup repeated after taking the turn lets a second caller find what the
// first one just stored. *rendered is set only when a rendering was actually run.
bool pk_imgBuffer::renderIfMissing(const tString& file, uint8_t index, bool* rendered) {
    tRender result = tRender::FAILED;
    {
        std::lock_guard<std::mutex> turn(renderMutex_);
        {
            tLockGuard guard(listLock_, "renderIfMissing");
            if (lookup_nts(file, index, false)) return true;
        }
        *rendered = true;
        result = render(file, index);
    }
    // Removing reaches the controller, whose facades may be waiting for
    // this turn: never while holding it.
    if (result == tRender::UNLOADABLE) removeUnloadable(file);
    return result == tRender::STORED;
}

// Copies the framebuffers of a valid entry into out, port by port; ports the entry lacks stay
// empty. out is cleared first, so a miss leaves it empty. With renderIfMissing set, a miss
// triggers one rendering and a second lookup.
bool pk_imgBuffer::getFbForFile_ts(const tString& file, uint8_t index, bool touch, tFbcontainer* out,
                                   bool renderIfMissing) {
    if (!out) return false;
    out->clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            tLockGuard guard(listLock_, "getFbForFile");
            if (tImageBufEntry* entry = lookup_nts(file, index, touch)) {
                for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port)
                    out->addFramebufferCopy(port, entry->fb[port].get());
                return true;
            }
        }
        if (!renderIfMissing || attempt > 0) break;
        bool rendered = false;
        // The bool parameter hides the member function of the same name, hence this->. A failed or
        // skipped rendering ends the call with false.
        if (!this->renderIfMissing(file, index, &rendered)) return false;
    }
    return false;
}

// Writes a caller's framebuffers back into a valid entry and touches it. Returns -1 for a null
// container, an empty name or no entry, otherwise the number of ports written. For example,
// display 1 with ports 1 and 2 and a wrongly sized port 2 gives 1.
int pk_imgBuffer::updateFbForFile_ts(const tString& file, uint8_t index, tFbcontainer* in) {
    if (!in || file.empty()) return -1;
    tLockGuard guard(listLock_, "updateFbForFile");
    tImageBufEntry* entry = lookup_nts(file, index, true);
    if (!entry) return -1;
    int written = 0;
    for (uint8_t port = 0; port < tFbcontainer::PORT_COUNT; ++port) {
        epdc_framebuffer* target = entry->fb[port].get();
        epdc_framebuffer* source = in->getFramebuffer(port);
        if (!target) {
            dfi_ovra_log("iBuf: [%u] no port buffer", port);
            continue;
        }
        if (!source) {
            dfi_ovra_log("iBuf: [%u] no container buffer", port);
            continue;
        }
        // Content of another panel size would not fit the entry's geometry.
        if (!target->getFb() || !source->getFb() || target->fb_width() != source->fb_width() ||
            target->fb_height() != source->fb_height() || target->fbByteCount() != source->fbByteCount()) {
            dfi_ovra_log("iBuf: [%u] container buffer does not fit the port buffer", port);
            continue;
        }
        *target->getFb() = *source->getFb();
        ++written;
    }
    return written;
}

// Matches name and display only. Unlike lookup_nts(), neither the path nor the file on disk is
// checked.
bool pk_imgBuffer::imgBuffered_ts(tString file, uint8_t index) {
    const tString name = file.fileName();
    tLockGuard guard(listLock_, "imgBuffered");
    for (const auto& entry : entries_)
        if (entry->logicalDisplay == index && entry->name() == name) return true;
    return false;
}

// Removes only the first entry with that name, whatever its display. A file buffered for two
// displays needs two calls.
bool pk_imgBuffer::clearBufferdImage_ts(tString file) {
    const tString name = file.fileName();
    tLockGuard guard(listLock_, "clearBufferdImage");
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if ((*it)->name() == name) {
            dfi_ovra_log("iBuf: clr fbc for %s file ", (*it)->file.c_str());
            entries_.erase(it);
            return true;
        }
    return false;
}

// Removes every entry whose file name ends with the given text, comparing both in lower case. True
// if any was removed.
bool pk_imgBuffer::clearBufferdImageByExtension_ts(tString ending) {
    const tString lower = ending.toLower();
    bool removed = false;
    tLockGuard guard(listLock_, "clearBufferdImageByExtension");
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->file.toLower().endsWith(lower.c_str())) {
            dfi_ovra_log("iBuf: clr fbc for %s file with ext ", (*it)->file.c_str());
            it = entries_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// The log line appears only when there was something to clear.
void pk_imgBuffer::clear_ts() {
    tLockGuard guard(listLock_, "clear");
    if (entries_.empty()) return;
    entries_.clear();
    dfi_ovra_log("iBuf: clear complete");
}

// True when the file's current change time is later than that of any buffered entry. A refused
// name gives false.
bool pk_imgBuffer::fileIsNewerThanAtLeastOneBufferedFile_ts(const tString& file) {
    const tString path = pathOf(file);
    if (path.empty()) return false;
    const int64_t changeTime = tFileInfo::changeTime(path.c_str());
    tLockGuard guard(listLock_, "fileIsNewer");
    for (const auto& entry : entries_)
        if (changeTime > entry->changeTime) return true;
    return false;
}
