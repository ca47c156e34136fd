// The engine's service list: read from the chip, copied out and logged.
#include <cstring>

#include "band_scan.h"
#include "dab_log.h"
#include "service_list_walk.h"

namespace {
// A chip label: 16 characters, ending early at a zero.
tString labelText(const char* label, size_t length) {
    // strnlen stops at the first zero or after length bytes, so a full 16-character label with no
    // terminator is still read safely.
    return tString(label, strnlen(label, length));
}

tString hexBytes(const tBlob& data) {
    tString out;
    // Only the first byte has no leading space; the bytes {0x01, 0xab} become "01 ab".
    for (size_t i = 0; i < data.size(); ++i) out += tString::sprintfmt(i ? " %02x" : "%02x", data.getBuf()[i]);
    return out;
}

}  // namespace

void cDabBandScan::clearServiceList() {
    // Emptying the list goes with setting the version to 0xFFFF.
    listVersion_ = 0xFFFF;
    list_.clear();
}

// Records the given version and marks the list complete even though the buffer-full error is
// logged.
void cDabBandScan::_error_in_list(uint16_t version) {
    listVersion_ = version;
    listComplete_ = true;
    PrintRETURN_CODE(ERROR, "SERVICE_LIST_BUFFER_FULL_ERROR");
}

// Reads the list from the chip, walks its bytes, then adds one record per service component. The
// stored version and the complete flag are updated only after every component has been handled.
int cDabBandScan::updateServiceList(uint16_t version, bool flag) {
    if (!api_) return COMMAND_ERROR;
    listComplete_ = false;
    _get_digital_service_list__data reply{};
    // The flag chooses the first argument: true passes 0 and false passes 1.
    const int r = api_->getDigitalServiceList(flag ? 0 : 1, 0, &reply, 25);
    if (r != SUCCESS) return r;
    list_.version = version;
    // For an empty reply, list_.version is set, but listVersion_ is left unchanged and
    // listComplete_ stays false.
    if (!reply.data || reply.sizeRead == 0) return r;
    // The component queries below reuse the reply buffer.
    const std::vector<uint8_t> bytes(reply.data, reply.data + reply.sizeRead);
    const tServiceListWalk walk = walkServiceList(bytes.data(), bytes.size());
    // The logged version is read little-endian from bytes 0 and 1, and the service count comes
    // from byte 2; a reply too short for either logs 0.
    dab_log::print(dab_log::LOG_ALWAYS,
                   "update service list (version: %u, tot size: %u, read size: %u, ensamble %u, service count: %u)",
                   bytes.size() >= 2 ? unsigned(bytes[0] | (bytes[1] << 8)) : 0u, unsigned(reply.size),
                   unsigned(reply.sizeRead), unsigned(ensembleId_), bytes.size() >= 3 ? unsigned(bytes[2]) : 0u);
    if (walk.truncated)
        dab_log::print(dab_log::LOG_WARN, "service list: entry beyond the %u bytes read dropped",
                       unsigned(reply.sizeRead));
    // Each component becomes its own record, so a service with two components adds two entries.
    for (const tListService& service : walk.services)
        for (const tListComponent& component : service.components) addComponent(service, component);
    listVersion_ = version;
    listComplete_ = true;
    return r;
}

int cDabBandScan::addComponent(const tListService& service, const tListComponent& component) {
    _dab_get_component_info__data info{};
    const int r = api_->getComponentInfo(service.sid, component.cid, &info);
    if (r != SUCCESS) {
        dab_log::print(dab_log::LOG_ALWAYS, "no component info (sid: 0x%08x, cid: %u): %d", service.sid,
                       unsigned(component.cid), r);
        return r;
    }
    char label[16] = {};
    // At most 16 label bytes are copied. The zero-filled remainder ends a shorter label.
    if (info.label) memcpy(label, info.label, std::min<size_t>(info.labelLength, sizeof label));
    tString shortLabel;
    for (unsigned n = 0; n < 16; ++n)
        if (info.CHAR_ABBREV & (1u << n)) shortLabel += label[n];
    const tString serviceLabel = labelText(service.label, sizeof service.label);
    const tString componentLabel = labelText(label, sizeof label);
    dab_log::print(dab_log::LOG_ALWAYS, "add service '%s' / '%s' (abbr.: '%s')", serviceLabel.c_str(),
                   componentLabel.c_str(), labelText(shortLabel.c_str(), shortLabel.size()).c_str());

    // A record with the same sid, cid, component flags, ensemble and frequency index is kept, and
    // the call returns SUCCESS without adding a second one.
    for (const tDabService* s : list_.services)
        if (s->sid == service.sid && s->cid == component.cid && s->componentFlags == component.flags &&
            s->eid == ensembleId_ && s->fIdx == metrics_.frequencyIndex)
            return SUCCESS;

    auto record = std::make_unique<tDabService>();
    record->sid = service.sid;
    record->cid = component.cid;
    record->fIdx = metrics_.frequencyIndex;
    record->eid = ensembleId_;
    record->pty = service.pty;
    record->nameEnc = info.CHARSET;
    // When the component label is empty, the record takes the service label as its name.
    record->name = label[0] ? componentLabel : serviceLabel;
    record->frequency = metrics_.frequency;
    record->componentFlags = component.flags;
    // Stops at whichever is smaller, NUM_ENTRIES or kMaxUserApplications.
    for (unsigned i = 0; i < info.NUM_ENTRIES && i < kMaxUserApplications; ++i) {
        auto ua = std::make_unique<tDabUaInfo>();
        ua->type = info.entries[i].type;
        ua->data.setBlob(info.entries[i].data, info.entries[i].dataLength);
        dab_log::print(dab_log::LOG_ALWAYS, "add ua data %03x (data: %s)", unsigned(ua->type),
                       hexBytes(ua->data).c_str());
        // After release(), the record holds a raw pointer to the entry, just as list_.services
        // does for the record at the end of this method.
        record->userApplications.push_back(ua.release());
    }
    list_.services.push_back(record.release());
    return SUCCESS;
}

bool cDabBandScan::getServiceList(tDabServiceList* list) const {
    if (!list) return false;
    list->clear();
    list->version = list_.version;
    // The caller's list is cleared, then filled with new copies of the stored records.
    for (const tDabService* s : list_.services) list->services.push_back(new tDabService(*s));
    return true;
}

void cDabBandScan::PrintServiceListStorage() const {
    unsigned position = 0;
    // The position counts from 0 in list order and appears as the bracketed index.
    for (const tDabService* s : list_.services)
        dab_log::print(dab_log::LOG_ALWAYS,
                       "[%02u] cid: %05u; sid: 0x%08x; eid: %04u; fidx: %02u; pty: %03u; UaCnt: %02x; name: %s",
                       position++, s->cid, s->sid, unsigned(s->eid), unsigned(s->fIdx), unsigned(s->pty),
                       unsigned(s->userApplications.size()), s->name.c_str());
}
