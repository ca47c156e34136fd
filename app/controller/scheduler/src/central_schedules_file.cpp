// "centralSchedules.xml": reading, writing and listing the central store.
#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "kt/tXML.h"
#include "scheduler/central_schedules.h"

namespace {

// Keeps the central store in an XML file of the work directory. The constructor reads it once, the
// destructor writes it back, and saveCentralSchedules_ts writes it after changes. Loading and
// saving use the same attributes, one schedule element per schedule with its entries as children,
// so ids, times, flags, display and handled marks are read back as they were written. The XML text
// is built under lock_ and written atomically outside it; listScheduleContent only logs the store.
const char* const kFileName = "centralSchedules.xml";

// True when the node carries every named attribute; an empty list gives true.
bool hasAll(const tXMLNode& node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!node.hasAttr(name)) return false;
    return true;
}

const char* boolText(bool b) { return b ? "true" : "false"; }

} // namespace

tCentralSchedules::tCentralSchedules(const tString& workDir, tstPkGeneralMethods* methods,
                                     currentImage_fn currentImage, logicalDisplayCount_fn logicalDisplayCount)
    : path_(workDir.completePath() + kFileName),
      methods_(methods),
      currentImage_(std::move(currentImage)),
      logicalDisplayCount_(std::move(logicalDisplayCount)) {
    // Removes what tFile's atomic write can leave at the path before the file is read.
    tFile::removeAtomicLeftovers(path_.c_str());
    loadCentralSchedules();
}

// The store is written once more on destruction, whether or not it changed.
tCentralSchedules::~tCentralSchedules() { saveCentralSchedules_ts(); }

void tCentralSchedules::loadCentralSchedules() {
    tLockGuard guard(lock_, "loadCentralSchedules");
    // Without the file, the store is left as it is.
    if (!tFileInfo::exists(path_.c_str())) return;
    dfi_ovra_log("schd: load central schedules file: %s", path_.c_str());
    tXML xml;
    // A file that cannot be parsed is logged, and nothing is taken over.
    if (!xml.openFile(path_.c_str())) {
        dfi_ovra_log("schd: loading schedule x file failed");
        return;
    }
    std::vector<tXMLNode> complete;
    // Only schedules with id, name, start and flags are read; stop and logicalDisplay default to 0
    // when missing.
    for (const tXMLNode& node : xml.select("/schedules/schedule"))
        if (hasAll(node, {"id", "name", "start", "flags"})) complete.push_back(node);
    dfi_ovra_log("schd: %u entries", static_cast<unsigned>(complete.size()));
    for (const tXMLNode& node : complete) {
        const int64_t id = node.attrIntDef("id", 0);
        // A schedule with id 0 is skipped.
        if (id == 0) continue;
        pk_messageSchedule* schedule = store_.addSchedule_(
            id, node.attrUTF8("name"), node.attrIntDef("start", 0), node.attrIntDef("stop", 0),
            static_cast<uint32_t>(node.attrIntDef("flags", 0)),
            static_cast<uint16_t>(node.attrIntDef("logicalDisplay", 0)));
        // When addSchedule_ gives null, loading stops and the remaining schedules of the file are
        // left out.
        if (!schedule) break;
        for (const tXMLNode& e : node.select("entry")) {
            if (!hasAll(e, {"id", "name", "duration", "imageId", "handled"})) continue;
            const int64_t entryId = e.attrIntDef("id", 0);
            // The image id is read through its text as an unsigned 64-bit number, matching how it
            // is written. A missing or non-numeric value gives 0, and entries with id 0 or image
            // id 0 are dropped.
            const uint64_t imageId = e.attrUTF8("imageId").toUInt64Def(0);
            if (entryId == 0 || imageId == 0) continue;
            // Only the exact text "true" marks an entry handled.
            schedule->addScheduleEntry(entryId, e.attrUTF8("name"), static_cast<int32_t>(e.attrIntDef("duration", 0)),
                                       imageId, e.attrUTF8("handled") == "true");
        }
    }
}

bool tCentralSchedules::saveCentralSchedules_ts() {
    tString text;
    {
        // The XML text is built under the lock; the file is written after the lock is released, so
        // the write holds up no other caller of lock_.
        tLockGuard guard(lock_, "saveCentralSchedules");
        tXML xml;
        xml.createRoot("schedules");
        const tXMLNode root = xml.first("/schedules");
        for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
            const pk_messageSchedule* s = store_.getSchedule(i);
            const tXMLNode node = root.addChildUTF8("schedule");
            node.setAttrUTF8("id", tString::fromInt(s->id).c_str());
            node.setAttrUTF8("name", s->name.c_str());
            node.setAttrUTF8("start", tString::fromInt(s->start).c_str());
            node.setAttrUTF8("stop", tString::fromInt(s->stop).c_str());
            // Flags are written unsigned, as load reads them back into 32 unsigned bits.
            node.setAttrUTF8("flags", tString::fromUInt(s->flags).c_str());
            node.setAttrUTF8("logicalDisplay", tString::fromUInt(s->logicalDisplay).c_str());
            for (unsigned k = 0; k < s->entryCount(); ++k) {
                const pk_messageScheduleEntry* e = s->getScheduleEntry(k);
                const tXMLNode entry = node.addChildUTF8("entry");
                entry.setAttrUTF8("id", tString::fromInt(e->id).c_str());
                entry.setAttrUTF8("name", e->name.c_str());
                entry.setAttrUTF8("duration", tString::fromInt(e->duration_s).c_str());
                entry.setAttrUTF8("imageId", tString::fromUInt(e->imageId).c_str());
                entry.setAttrUTF8("handled", boolText(e->handled));
            }
        }
        text = xml.toText();
    }
    // The whole file is replaced; on failure a log line is written and false is returned.
    const bool written = tFile::writeFileAtomic(path_.c_str(), text.data(), text.size());
    if (!written) dfi_ovra_log("schd: writing %s failed", path_.c_str());
    return written;
}

void tCentralSchedules::listScheduleContent() {
    tLockGuard guard(lock_, "listScheduleContent");
    // An empty store logs a single line and nothing more.
    if (store_.scheduleCount() == 0) {
        dfi_ovra_log("schd: NO central schedules present");
        return;
    }
    dfi_ovra_log("schd: %d schedules present", static_cast<int>(store_.scheduleCount()));
    for (unsigned i = 0; i < store_.scheduleCount(); ++i) {
        const pk_messageSchedule* s = store_.getSchedule(i);
        dfi_ovra_log("schd: schedule       \"%s\" (id: %lld, start: %lld, loop: %s, logical display: %u)",
                     s->name.c_str(), static_cast<long long>(s->id), static_cast<long long>(s->start),
                     boolText(s->loop()), s->logicalDisplay);
        for (unsigned k = 0; k < s->entryCount(); ++k) {
            const pk_messageScheduleEntry* e = s->getScheduleEntry(k);
            dfi_ovra_log("schd: schedule entry \"%s\" (id: %lld, duration: %d, image id: %lld, handled: %s)",
                         e->name.c_str(), static_cast<long long>(e->id), e->duration_s,
                         static_cast<long long>(e->imageId), boolText(e->handled));
        }
    }
}
