/*
 * dabFeedRecord serialises one data block and the current service into a little-endian blob.
 * cDabDataFeed::publish opens the TCP server lazily, stores the record in the next numbered file
 * and broadcasts it. The slot counter and the per-slot sizes keep all feed files together under
 * kMaxFileBytes.
 */
#include "data_feed.h"

#include "dab_log.h"
#include "kt/tFile.h"
#include "kt/tServerSocket.h"

namespace {

void putU8(tBlob& b, uint8_t v) { b.append(&v, 1); }
void putU16(tBlob& b, uint16_t v) {
    const uint8_t x[2] = {uint8_t(v), uint8_t(v >> 8)};
    b.append(x, 2);
}
void putU32(tBlob& b, uint32_t v) {
    const uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    b.append(x, 4);
}

} // namespace

tBlob dabFeedRecord(const _get_digital_service_data__data& block, const tDabService* current) {
    tBlob r;
    putU8(r, block.DSRVOVFLINT ? 1 : 0);
    putU8(r, block.DSRVPCKTINT ? 1 : 0);
    putU8(r, block.DSCTY);
    putU8(r, block.BUFF_COUNT);
    putU8(r, block.SRV_STATE);
    putU8(r, block.DATA_SRC);
    // Zero padding; with the six zero bytes after NUM_SEGS the reply record is 6+2+8+6+2+4 = 28
    // bytes.
    putU16(r, 0);
    putU32(r, block.SERVICE_ID);
    putU32(r, block.COMPONENT_ID);
    putU16(r, block.BYTE_COUNT);
    putU16(r, block.SEG_NUM);
    putU16(r, block.NUM_SEGS);
    putU16(r, 0);
    putU32(r, 0);
    if (block.payload && block.BYTE_COUNT) r.append(block.payload, block.BYTE_COUNT);

    const tDabService none;
    const tDabService& s = current ? *current : none;
    putU32(r, s.sid);
    putU32(r, s.cid);
    putU8(r, s.fIdx);
    putU16(r, s.eid);
    putU8(r, s.pty);
    putU8(r, s.nameEnc);
    putU32(r, uint32_t(s.name.size()));
    r.append(s.name.data(), s.name.size());
    putU32(r, s.frequency);
    putU8(r, s.componentFlags);
    // The count wraps at 256 and matches the entries written: 300 applications write 44.
    const size_t count = s.userApplications.size() % 256;
    putU32(r, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const tDabUaInfo* ua = s.userApplications[i];
        // Lengths are cut to 16 bits so the length field matches the bytes appended: 70000 becomes
        // 4464.
        const size_t d = ua ? ua->data.size() & 0xFFFF : 0;
        putU16(r, ua ? ua->type : 0);
        putU16(r, uint16_t(d));
        if (d) r.append(ua->data.getBuf(), d);
    }
    return r;
}

cDabDataFeed::cDabDataFeed() = default;

cDabDataFeed::~cDabDataFeed() {
    if (server_) server_->Close();
}

uint16_t cDabDataFeed::listeningPort() const { return server_ && server_->isListening() ? server_->port() : 0; }

int cDabDataFeed::publish(const tBlob& record) {
    if (!server_) server_ = std::make_unique<tServerSocket>(this);
    // A server that is not listening is reconfigured and reopened on each publish; if that fails,
    // the file is still written and 0 is returned.
    if (!server_->isListening()) {
        server_->SetAddress(address_.c_str());
        server_->set_port(port_);
        server_->Open(true, true);
    }
    writeFile(record);
    const int reached = server_->isListening() ? server_->broadcast(record.getBuf(), int(record.size())) : 0;
    if (reached > 0) dab_log::print(dab_log::LOG_DBG1, "broadcasted data to %d clients", reached);
    return reached;
}

void cDabDataFeed::writeFile(const tBlob& record) {
    ++counter_;
    const unsigned slot = counter_;
    // Slots run 1..2000 and then restart at 1; fileBytes_ holds kFileCycle+1 entries so that slot
    // 2000 is in range. The counter advances even when no directory is set.
    if (counter_ >= kFileCycle) counter_ = 0;
    if (directory_.empty()) return;
    const tString path = directory_ + "/dab_" + std::to_string(slot) + ".bin";
    // The new record replaces the old file in this slot, so that file's bytes leave the total
    // before the cap test.
    totalBytes_ -= fileBytes_[slot];
    fileBytes_[slot] = 0;
    // Written through a temporary file and renamed: a link planted under
    // the name is replaced, never followed.
    if (totalBytes_ + record.size() > kMaxFileBytes) {
        // The slot's old file is removed as well, matching its recorded size of 0.
        tFile::removeFile(path.c_str());
        return;
    }
    if (tFile::writeFileAtomic(path.c_str(), record.getBuf(), record.size())) {
        fileBytes_[slot] = record.size();
        totalBytes_ += record.size();
    }
}
