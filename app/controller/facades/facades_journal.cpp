// Facades of the event journal (lock "_ev"), the file list (lock "_f") and
// the statistics.
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_statistics.h"
#include "facade.h"

void pk_proxy::events_addEvent_(const tString& text, uint16_t category, uint8_t level, tStringList* subTexts,
                                const tString&) {
    // Only what the configured selection asks for reaches the journal.
    if (!log_getEventLogSelected_ts(category, level)) return;
    // The reference image is not handed on: the journal's copies are for
    // the events the journal itself raises.
    reachVoid(&pk_proxy::journal_, [&](pk_events& e) { e.addEvent(text, category, level, subTexts, tString()); });
}

void pk_proxy::clearEvents() {
    // This differs from events_clearEvents only in the flag passed to clear.
    reachVoid(&pk_proxy::journal_, [](pk_events& e) { e.clear(false); });
}

bool pk_proxy::getEventList(pk_messageEventsRsp* out) {
    if (!out) return false;
    return reach(&pk_proxy::journal_, false, [&](pk_events& e) { return e.getEventList(*out); });
}

std::vector<uint64_t> pk_proxy::getImageUidList() {
    // An unreachable file list answers with an empty list.
    return reach(&pk_proxy::fileList_, std::vector<uint64_t>(), [](pk_fileList& f) { return f.getImageUidList(); });
}

void pk_proxy::events_clearEvents() {
    reachVoid(&pk_proxy::journal_, [](pk_events& e) { e.clear(true); });
}

unsigned pk_proxy::events_count() {
    return reach(&pk_proxy::journal_, 0u, [](pk_events& e) { return e.count(); });
}

bool pk_proxy::getEvent(pk_messageEvent* out, unsigned index) {
    if (!out) return false;
    return reach(&pk_proxy::journal_, false, [&](pk_events& e) { return e.getEvent(*out, index); });
}

bool pk_proxy::events_save() {
    pk_proxy* proxy = pProxy_save.load();
    // Saving is refused while the proxy is gone or savingProhibited_ is set. Both are checked
    // before the journal lock.
    if (!proxy || proxy->savingProhibited_.load()) return false;
    return reach(&pk_proxy::journal_, false, [](pk_events& e) { return e.save(); });
}

bool pk_proxy::getImageInfo(unsigned index, tString* name, uint64_t* id, tString* checksum) {
    // All three outputs are required; any null pointer answers false without touching the file
    // list.
    if (!name || !id || !checksum) return false;
    return reach(&pk_proxy::fileList_, false,
                 [&](pk_fileList& f) { return f.getImageInfo(index, *name, *id, *checksum); });
}

void pk_proxy::addImageInfo(const tString& name, uint64_t id, const tString& ttsText) {
    reachVoid(&pk_proxy::fileList_, [&](pk_fileList& f) { f.addImageInfo(name, id, ttsText); });
}

void pk_proxy::refreshImgInfoList(bool quiet) {
    reachVoid(&pk_proxy::fileList_, [&](pk_fileList& f) { f.refreshImgInfoList(quiet); });
}

bool pk_proxy::saveImageInfo(bool quiet, bool fileInfo, bool ttsInfo) {
    return reach(&pk_proxy::fileList_, false,
                 [&](pk_fileList& f) { return f.saveImageInfoList(quiet, fileInfo, ttsInfo); });
}

uint32_t pk_proxy::getLastImgUpdateTime() {
    // Answers 0 when the statistics cannot be reached.
    return reach(&pk_proxy::statistics_, uint32_t(0), [](pk_statistics& s) { return s.getLastImgUpdateTime(); });
}

tString pk_proxy::getCurrentImage() {
    // The default display is looked up before the statistics lock is taken. An unreachable
    // statistics object gives an empty name.
    const uint16_t display = getDefaultLogicalDisplay();
    return reach(&pk_proxy::statistics_, tString(),
                 [&](pk_statistics& s) { return s.getCurrentImageForLogDisp(display); });
}
