/*
 * Keeps the sign's event journal in a pk_messageEventsRsp list and writes the whole list to
 * events.xml in the event directory. A new event either merges into an equal earlier one or is
 * added. An event may name a reference image from the image directory, and a copy of that image is
 * kept as evtId<id>_<name> beside the journal. Other files there, except .html, .xml and save
 * temporaries, are removed once no listed event refers to them. lock_ guards the list, and
 * saveMutex_ orders whole saves.
 */
#include "core/pk_events.h"

#include <vector>

#include "core/dfi_ovra_log.h"
#include "core/events_file.h"
#include "kt/safe_name.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

const unsigned kProtocolVersion = 4;
const unsigned short kMaxType = 6;
const unsigned char kMaxCategory = 2;

// A null list matches only a stored event that has no sub-events.
bool sameSubEvents(const tStringList& stored, const tStringList* given) {
    if (!given) return stored.empty();
    return stored == *given;
}

// A reference image is a bare name of the image directory; anything that
// could reach beyond it is no reference at all.
tString bareReference(const tString& refImage) {
    const tString name = refImage.fileName();
    if (name.empty()) return name;
    if (!kt::isSafeBaseName(name)) {
        dfi_ovra_log("evt : reference image '%s' refused", refImage.c_str());
        return tString();
    }
    return name;
}

// The copy is written like every other file the journal keeps, so a
// power cut leaves either no copy or a whole one.
void copyFileAtomic(const tString& from, const tString& to) {
    tString bytes;
    if (!bytes.loadFromFile(from.c_str()) || !tFile::writeFileAtomic(to.c_str(), bytes.data(), bytes.size()))
        dfi_ovra_log("evt : copying %s to %s failed", from.c_str(), to.c_str());
}

} // namespace

pk_events::pk_events(tString imageDirectory, tString eventDirectory)
    : imageDirectory_(imageDirectory.completePath()), eventDirectory_(eventDirectory.completePath()) {
    dfi_ovra_log("evt : start events");
    // The list gets this object as owner, so its deletion callback can remove the reference copy
    // of any event it drops.
    events_ = std::make_unique<pk_messageEventsRsp>(kProtocolVersion, this, &pk_events::onEventDesignedToBeDeleted);
    filePath_ = eventDirectory_ + "events.xml";
    read();
    dfi_ovra_log("evt : start events ... o.k.");
}

pk_events::~pk_events() {
    // shuttingDown_ is set first, so reference copies survive while the list is destroyed after
    // this body.
    shuttingDown_ = true;
    save();
}

tString pk_events::referenceCopyPath(unsigned id, const tString& refImage) const {
    // For example, id 12 with "a.png" gives "<eventDirectory>evtId12_a.png".
    return eventDirectory_ + "evtId" + tString::fromUInt(id) + "_" + refImage;
}

void pk_events::addEvent(const tString& text, unsigned short type, unsigned char cat, const tStringList* subEvents,
                         const tString& refImage) {
    // An event with an out-of-range type or category is dropped. The id is one past the highest
    // seen and is read under lock_, which the full addEvent then takes again.
    if (type > kMaxType || cat > kMaxCategory) return;
    const unsigned now = unsigned(tTime::nowUncritical());
    unsigned id;
    {
        tLockGuard guard(lock_, "pk_events::addEvent");
        id = lastId_ + 1;
    }
    addEvent(text, now, now, id, type, cat, subEvents, 1, refImage, false);
}

// The caller holds lock_. The list is walked until getEvent returns null, and the first event
// equal in every compared field is returned.
pk_messageEvent* pk_events::getMatchingEvent_nts(unsigned short type, unsigned char cat, const tString& text,
                                                 const tStringList* subEvents, const tString& refImage) {
    for (unsigned i = 0;; ++i) {
        pk_messageEvent* e = events_->getEvent(i);
        if (!e) return nullptr;
        if (e->type == type && e->cat == cat && e->refImage == refImage && e->text == text &&
            sameSubEvents(e->subEvents, subEvents))
            return e;
    }
}

// An event with a reference image merges only while the image is the one
// the earlier occurrence kept a copy of.
bool pk_events::mayMerge_nts(const pk_messageEvent& match, tString& refImage) const {
    // A reference image missing from the image directory is cleared through the argument and
    // prevents the merge, so the event is added without an image. A copy whose SHA-1 differs from
    // the image's also prevents it; a missing copy allows it.
    if (refImage.empty()) return true;
    const tString image = imageDirectory_ + refImage;
    if (!tFileInfo::exists(image.c_str())) {
        refImage.clear();
        return false;
    }
    const tString copy = referenceCopyPath(match.id, refImage);
    if (tFileInfo::exists(copy.c_str()) && !equalsNoCase(tFileInfo::sha1(image.c_str()), tFileInfo::sha1(copy.c_str())))
        return false;
    return true;
}

void pk_events::addEvent(const tString& text, unsigned first, unsigned last, unsigned id, unsigned short type,
                         unsigned char cat, const tStringList* subEvents, unsigned occ, tString refImage,
                         bool loading) {
    if (text.empty()) return;
    // Matching and the copy path use the same bare name.
    refImage = bareReference(refImage);
    {
        tLockGuard guard(lock_, "pk_events::addEvent");
        // lastId_ only grows, so loading in any order leaves it at the highest id.
        if (id > lastId_) lastId_ = id;
        pk_messageEvent* stored = nullptr;
        pk_messageEvent* match = getMatchingEvent_nts(type, cat, text, subEvents, refImage);
        if (match && mayMerge_nts(*match, refImage)) {
            match->last = last;
            match->id = id;
            // A loaded entry brings all the occurrences it counted.
            match->occ += loading ? (occ ? occ : 1) : 1;
            stored = match;
        } else {
            stored = events_->addEvent(first, last, id, type, text, cat, subEvents, occ, refImage);
        }
        // Live events copy their image under the stored id and prune files while lock_ is held.
        // save runs after the lock is released, because it takes lock_ itself.
        if (!loading) {
            if (stored && !stored->refImage.empty()) {
                const tString image = imageDirectory_ + stored->refImage;
                if (tFileInfo::exists(image.c_str()))
                    copyFileAtomic(image, referenceCopyPath(stored->id, stored->refImage));
            }
            removeUnrelatedFiles_nts();
        }
    }
    if (!loading) save();
}

void pk_events::clear(bool note) {
    {
        tLockGuard guard(lock_, "pk_events::clear");
        events_->clear();
    }
    // The note is added through the public addEvent after the lock is released, as type 1,
    // category 2.
    if (note) addEvent("event list cleared", 1, 2, nullptr, tString());
}

unsigned pk_events::count() {
    tLockGuard guard(lock_, "pk_events::count");
    return events_->count();
}

bool pk_events::getEvent(pk_messageEvent& out, unsigned index) {
    tLockGuard guard(lock_, "pk_events::getEvent");
    return events_->getEvent(out, index);
}

bool pk_events::getEventList(pk_messageEventsRsp& out) {
    tLockGuard guard(lock_, "pk_events::getEventList");
    out.setFrom(*events_);
    return true;
}

bool pk_events::save() {
    if (!savingAllowed) return false;
    // Saves follow one another whole, so an older snapshot never lands
    // after a newer one.
    std::lock_guard<std::mutex> saving(saveMutex_);
    // Only the copy is taken under lock_; conversion and the disk write happen outside it.
    std::vector<pk_messageEvent> snapshot;
    {
        tLockGuard guard(lock_, "pk_events::save");
        snapshot.resize(events_->count());
        for (unsigned i = 0; i < snapshot.size(); ++i) events_->getEvent(snapshot[i], i);
    }
    const tString text = eventsToXml(snapshot);
    if (!tFile::writeFileAtomic(filePath_.c_str(), text.data(), text.size())) {
        dfi_ovra_log("evt : saving %s failed", filePath_.c_str());
        return false;
    }
    return true;
}

void pk_events::read() {
    // Leftovers of an interrupted atomic write are removed first. An unreadable file is only
    // logged, and the journal starts empty.
    tFile::removeAtomicLeftovers(filePath_.c_str());
    if (tFileInfo::exists(filePath_.c_str())) {
        dfi_ovra_log("evt : load events file %s", filePath_.c_str());
        tString text;
        std::vector<pk_messageEvent> loaded;
        if (!text.loadFromFile(filePath_.c_str()) || !readEventsXml(text, loaded)) {
            dfi_ovra_log("evt : events file %s unreadable", filePath_.c_str());
        } else {
            for (pk_messageEvent& e : loaded)
                addEvent(e.text, e.first, e.last, e.id, e.type, e.cat, &e.subEvents, e.occ, e.refImage, true);
            // One write for the whole file instead of one per loaded event,
            // so the file on disk is never a partial copy of itself.
            if (!loaded.empty()) save();
        }
    }
    // Pruning runs even when there is no file, so stale reference copies go at start-up.
    tLockGuard guard(lock_, "pk_events::read");
    removeUnrelatedFiles_nts();
}

void pk_events::removeUnrelatedFiles_nts() {
    // The caller holds lock_. The listing gives full paths, which are compared with the full
    // temporary prefix and with the reference copy paths.
    const tString tmpPrefix = filePath_ + ".tmp";
    tStringList related;
    for (unsigned i = 0;; ++i) {
        const pk_messageEvent* e = events_->getEvent(i);
        if (!e) break;
        if (!e->refImage.empty()) related.push_back(referenceCopyPath(e->id, e->refImage));
    }
    for (const tString& path : tFileInfo::getFileList(eventDirectory_.c_str(), true)) {
        if (path.endsWith(".html") || path.endsWith(".xml")) continue;
        if (path.startsWith(tmpPrefix.c_str())) continue;  // a save in progress
        if (related.containsText(path)) continue;
        tFile::removeFile(path.c_str());
    }
}

void pk_events::onEventDesignedToBeDeleted(void* owner, pk_messageEvent* event) {
    auto* self = static_cast<pk_events*>(owner);
    if (!self || !event || self->shuttingDown_ || event->refImage.empty()) return;
    // The owner pointer is cast back to pk_events. Nothing is removed during shutdown or for an
    // event without a reference.
    const tString copy = self->referenceCopyPath(event->id, event->refImage.fileName());
    if (tFileInfo::exists(copy.c_str())) tFile::removeFile(copy.c_str());
}
