// Data blocks of the started service: the feed, then the decoder for their
// kind (MOT, Journaline in transparent data, dynamic labels).
#include <algorithm>

#include "band_scan.h"
#include "dab_log.h"
#include "data_group.h"
#include "journaline.h"

namespace {

// Compared with each user-application type of the current service to decide whether Journaline
// objects are decoded.
constexpr uint16_t kJournalineApplication = 0x44A;
constexpr uint8_t kDsctyMot = 60;
constexpr size_t kMaxLabelText = 4095;
// Caps the consecutive status-read failures that are logged; a successful read resets the count.
constexpr uint8_t kStatusFailuresLogged = 10;

// TMID sits in bits 15..14 of the component id: 0x8000 gives 2.
uint8_t get_TMID_fromCID(uint32_t cid) { return uint8_t((cid >> 14) & 0x03); }
uint8_t get_DGFlag_fromCID(uint32_t cid) { return uint8_t((cid >> 13) & 0x01); }

// Text from `from` up to the first zero byte or the end, at most kMaxLabelText.
tString receivedLabelText(const uint8_t* data, size_t length, size_t from) {
    tString text;
    // Stops at a zero byte, at the end of data or at 4095 characters; a start at or past length
    // gives empty text.
    for (size_t i = from; i < length && data[i] && text.size() < kMaxLabelText; ++i) text.push_back(char(data[i]));
    return text;
}

void receiveLabel(const uint8_t* data, size_t length) {
    dab_log::print(dab_log::LOG_DBG1, "received DLS/DL+ over PAD for DLS services");
    if (!data || length < 2) {
        dab_log::print(dab_log::LOG_ERR, "DLS length error");
        return;
    }
    // With bit 4 of the first byte clear, the block is a plain message, with the character set in
    // the high nibble of byte 1 and the text from byte 2. With it set, the block is a command that
    // needs byte 2.
    if (!(data[0] & 0x10)) {
        dab_log::print(dab_log::LOG_DBG1, "DLS Message (char set: %u): '%s'", unsigned(data[1] >> 4),
                       receivedLabelText(data, length, 2).c_str());
        return;
    }
    if (length == 2) {
        dab_log::print(dab_log::LOG_ERR, "DLS length error");
        return;
    }
    dab_log::print(dab_log::LOG_DBG1, "DLS Tags Command with Prefix (cmd: %u, CID: %u): %s", unsigned(data[0] & 0x0F),
                   unsigned(data[2] >> 4), receivedLabelText(data, length, 3).c_str());
}

bool hasJournaline(const tDabService* service) {
    if (!service) return false;
    return std::any_of(service->userApplications.begin(), service->userApplications.end(),
                       [](const tDabUaInfo* ua) { return ua && ua->type == kJournalineApplication; });
}

} // namespace

// The first service of the list marked current; null when none is.
const tDabService* cDabBandScan::currentService() const {
    for (const tDabService* s : list_.services)
        if (s && s->current) return s;
    return nullptr;
}

// Returns 1 only when a MOT block was accepted. The steps run in order: status read, DSRVINT
// check, fetch of one block, publication to the feed, then dispatch on DATA_SRC.
int cDabBandScan::receiveData(dab_mot_files* files, MotFileCallback file, MotErrorCallback motError,
                              JournalineCallback journaline) {
    if (!files) {
        dab_log::print(dab_log::LOG_WARN, "no file list parameter");
        return 0;
    }
    if (!api_) return 0;
    _status_bits status{};
    if (api_->read_status(&status) != SUCCESS) {
        if (statusFailures_ < kStatusFailuresLogged) {
            ++statusFailures_;
            dab_log::print(dab_log::LOG_ERR, "_update_status() failed");
        }
        return 0;
    }
    statusFailures_ = 0;
    // Nothing is fetched unless the status reports digital service data waiting.
    if (!status.DSRVINT) return 0;
    _get_digital_service_data__data block{};
    if (api_->getDigitalServiceData(false, true, &block) != SUCCESS) {
        dab_log::print(dab_log::LOG_ERR, "get_digital_service_data failed");
        return 0;
    }
    if (block.SRV_STATE == 2) dab_log::print(dab_log::LOG_DBG1, "reading data too slow");
    if (block.SRV_STATE == 4) dab_log::print(dab_log::LOG_DBG1, "received mot package with errors");

    // Every fetched block reaches the feed, including kinds that are ignored below.
    feed_.publish(dabFeedRecord(block, currentService()));

    // A missing payload counts as zero bytes for all decoders.
    const size_t n = block.payload ? block.BYTE_COUNT : 0;
    switch (block.DATA_SRC) {
    case 0:
        dab_log::print(dab_log::LOG_DBG1, "received Standard data channel for data services not related to audio.");
        return 0;
    case 1:
        if (block.DSCTY == kDsctyMot) return receiveMotBlock(files, block.payload, n, file, motError) ? 1 : 0;
        // DSCTY 5 and 0 go to the transparent-data path; other types are only logged.
        if (block.DSCTY == 5 || block.DSCTY == 0)
            receiveTransparentData(block, journaline);
        else
            dab_log::print(dab_log::LOG_DBG1, "receive data: unexpected type: DSCTY %d", block.DSCTY);
        return 0;
    case 2:
        receiveLabel(block.payload, n);
        return 0;
    default:
        dab_log::print(dab_log::LOG_DBG1, "received Audio");
        return 0;
    }
}

void cDabBandScan::receiveTransparentData(const _get_digital_service_data__data& block,
                                          JournalineCallback journaline) {
    // TMID 1 and 2 end here, as does TMID 3 with the data-group flag set. TMID 0, and TMID 3
    // without that flag, are parsed as a data group, the latter without the step log lines.
    const uint8_t tmid = get_TMID_fromCID(block.COMPONENT_ID);
    bool announce = true;
    if (tmid == 1) {
        dab_log::print(dab_log::LOG_DBG1, "received TDC data in 'stream mode'");
        return;
    }
    if (tmid == 2) {
        dab_log::print(dab_log::LOG_ERR, "TDC: unexpeced TMID: %u (data src: %u)", unsigned(tmid),
                       unsigned(block.DATA_SRC));
        return;
    }
    if (tmid == 0) {
        dab_log::print(dab_log::LOG_DBG1, "TDC: TMID: %u", unsigned(tmid));
    } else if (get_DGFlag_fromCID(block.COMPONENT_ID)) {
        dab_log::print(dab_log::LOG_DBG1,
                       "received TDC data in 'packet mode' without data group, packet header will follow");
        return;
    } else {
        dab_log::print(dab_log::LOG_DBG1,
                       "received TDC data in 'packet mode' with data group, MSC data group header will follow");
        announce = false;
    }

    const uint8_t* data = block.payload;
    const size_t n = data ? block.BYTE_COUNT : 0;
    tDabMscDataGroupHeader group(data, n);
    tDabSessionHeader session(&group, data, n);
    // Services without a Journaline application stop once the headers are parsed.
    if (!hasJournaline(currentService())) return;
    // Without valid headers their lengths say nothing about where the object starts.
    const size_t offset = size_t(group.headerLength) + session.sessionHeaderLength;
    // The group's two CRC bytes at the end are left out of the object: with n 10, offset 5 and a
    // CRC, the object gets 3 bytes.
    const size_t trailer = group.crcFlag ? 2 : 0;
    if (!group.valid || !session.valid || offset + trailer > n) {
        dab_log::print(dab_log::LOG_ERR, "journaline is invalid");
        return;
    }
    // Two zero bytes are passed as the object's header information.
    const tBlob headerInfo("\0\0", 2);
    tDabJournalineObject object(&headerInfo, data + offset, n - offset - trailer, false);
    if (!object.valid) {
        dab_log::print(dab_log::LOG_ERR, "journaline is invalid");
    } else if (journaline) {
        if (announce) dab_log::print(dab_log::LOG_DBG1, "notify content");
        // The object id is cut to 16 bits for the callback.
        journaline(uint16_t(object.objectId), object.title(), object.body());
        if (announce) dab_log::print(dab_log::LOG_DBG1, "notifiing content finished");
    }
    if (announce) dab_log::print(dab_log::LOG_DBG1, "deleting jrnl obj");
    // Cleared whether or not the object was valid or delivered.
    object.clear();
    if (announce) dab_log::print(dab_log::LOG_DBG1, "deleted jrnl obj");
}
