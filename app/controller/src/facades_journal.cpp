// Facades of the event journal (lock "_ev"), the file list (lock "_f") and
// the statistics.
#include "core/pk_events.h"
#include "core/pk_fileList.h"
#include "core/pk_statistics.h"
#include "facade.h"

void pk_proxy::events_addEvent_(const tString& text, uint16_t category, uint8_t level, tStringList* subTexts,
                                const tString&) {
    // The reference image is not handed on: the journal's copies are for
    // the events the journal itself raises.
    reachVoid(&pk_proxy::journal_, [&](pk_events& e) { e.addEvent(text, category, level, subTexts, tString()); });
}

void pk_proxy::clearEvents() {
    reachVoid(&pk_proxy::journal_, [](pk_events& e) { e.clear(false); });
}

bool pk_proxy::getEventList(pk_messageEventsRsp* out) {
    if (!out) return false;
    return reach(&pk_proxy::journal_, false, [&](pk_events& e) { return e.getEventList(*out); });
}

std::vector<uint64_t> pk_proxy::getImageUidList() {
    return reach(&pk_proxy::fileList_, std::vector<uint64_t>(), [](pk_fileList& f) { return f.getImageUidList(); });
}

tString pk_proxy::getCurrentImage() {
    const uint16_t display = getDefaultLogicalDisplay();
    return reach(&pk_proxy::statistics_, tString(),
                 [&](pk_statistics& s) { return s.getCurrentImageForLogDisp(display); });
}
