// Waveform library stored LZSS-compressed in the panel EEPROM after the
// display information, followed by the CRC-16 of the compressed bytes.
#include "log_time.h"
#include "pl_crc.h"
#include "pl_lzss.h"
#include "pl_wflib.h"

namespace {

// Window bits 7 and length bits 4 give a 128-byte ring and matches of 2 to 17 bytes; the stream
// must have been encoded with the same values.
constexpr int kEi = 7, kEj = 4;
constexpr unsigned kRing = 1u << kEi;
// The EEPROM is read in 64-byte blocks, and decoded bytes go to the writer in batches of 128.
constexpr uint16_t kInBlock = 64;
constexpr unsigned kOutBlock = 128;

// Shared by nextByte and putByte through the two lzss_io context pointers during one readEeprom
// call.
struct EepromReadState {
    const eeprom_device* eeprom;
    uint32_t offset;     // next EEPROM byte to fetch
    uint32_t remaining;  // compressed bytes not fetched yet
    uint16_t crc;
    uint8_t in[kInBlock];
    unsigned inLength, inPos;
    uint8_t out[kOutBlock];
    unsigned outLength;
    uint32_t produced;   // decoded bytes so far
    uint32_t expected;   // decoded bytes the record announces
    wflib_write_fn write;
    void* ctx;
    bool writeFailed;
    bool overrun;
};

// Refills the input block when it is used up and folds each fetched block into the running CRC.
// The decoder ends successfully only when this returns -1, so after a good decode the CRC covers
// every compressed byte.
int nextByte(void* opaque) {
    auto* s = static_cast<EepromReadState*>(opaque);
    if (s->inPos >= s->inLength) {
        if (s->remaining == 0) return -1;
        // The last block is shorter: 150 bytes remaining are fetched as 64, 64 and 22.
        uint16_t n = uint16_t(s->remaining < kInBlock ? s->remaining : kInBlock);
        // The offset fits in 16 bits because pl_wflib_init_eeprom checked that the whole stream
        // lies below the device limit.
        int r = eeprom_read(s->eeprom, uint16_t(s->offset), n, s->in);
        if (r) {
            epdc_addError(r);
            epdc_log("wflib : Failed to read LZSS data from EEPROM");
            return -2;
        }
        s->crc = crc16_run(s->crc, s->in, n);
        s->offset += n;
        s->remaining -= n;
        s->inLength = n;
        s->inPos = 0;
    }
    return s->in[s->inPos++];
}

// Clears the batch even when the write fails, and reports only whether the writer returned 0.
bool flush(EepromReadState* s) {
    if (s->outLength == 0) return true;
    bool ok = s->write(s->ctx, s->out, int(s->outLength)) == 0;
    s->outLength = 0;
    return ok;
}

int putByte(int byte, void* opaque) {
    auto* s = static_cast<EepromReadState*>(opaque);
    // The controller takes exactly the announced size: more would run past
    // the region it reserved for the library.
    if (s->produced >= s->expected) {
        s->overrun = true;
        return -2;
    }
    s->out[s->outLength++] = uint8_t(byte);
    ++s->produced;
    // Full batches go out here; a tail shorter than 128 bytes is flushed by readEeprom after
    // decoding.
    if (s->outLength == kOutBlock && !flush(s)) {
        epdc_log("wflib : Failed to write waveform data");
        s->writeFailed = true;
        return -2;
    }
    return 0;
}

// Decodes the stream into write, flushes the tail, checks that the decoded size equals reader size
// and only then compares the CRC, so write has already received all data when a CRC mismatch is
// found.
int readEeprom(wflib_reader* self, wflib_write_fn write, void* ctx) {
    auto* source = static_cast<eeprom_wflib_source*>(self->source);
    if (!source || !source->eeprom || !source->dispinfo || !write) return EPDC_ERR_INVALID_PARAMETER;
    const uint32_t lzssLength = source->dispinfo->waveform_lzss_length;

    lzss_state lzss;
    // A stack buffer stands in for lzss_alloc_buffer, so lzss_free_buffer must not be called on
    // this state; decoding uses only its first 128 bytes.
    uint8_t ring[2 * kRing];
    if (lzss_init(&lzss, kEi, kEj) != 0) return EPDC_ERR_LZSS_INIT;
    lzss.buffer = ring;

    EepromReadState st{};
    st.eeprom = source->eeprom;
    st.offset = DISPINFO_SIZE + source->offset;
    st.remaining = lzssLength;
    st.crc = crc16_init;
    st.expected = self->size;
    st.write = write;
    st.ctx = ctx;
    lzss_io io{nextByte, &st, putByte, &st};
    // overrun tells a stream that decodes too long apart from read and write failures, which log
    // on their own.
    if (lzss_decode(&lzss, &io) != 0) {
        if (st.overrun) epdc_log("wflib : LZSS data decodes to more than %u bytes", unsigned(st.expected));
        return EPDC_ERR_LZSS_DECODE;
    }
    if (!flush(&st)) return EPDC_ERR_LZSS_FLUSH;
    // Catches a stream that decodes to fewer bytes than announced, which decoding alone does not
    // report.
    if (st.produced != st.expected) {
        epdc_log("wflib : LZSS data decodes to %u bytes instead of %u", unsigned(st.produced), unsigned(st.expected));
        return EPDC_ERR_LZSS_DECODE;
    }
    uint8_t stored[2];
    // The two CRC bytes follow the last compressed byte directly.
    int r = eeprom_read(st.eeprom, uint16_t(DISPINFO_SIZE + source->offset + lzssLength), 2, stored);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_WFLIB_CRC_READ;
    }
    uint16_t expectedCrc = uint16_t((stored[0] << 8) | stored[1]);
    if (expectedCrc != st.crc) {
        epdc_log("wflib : CRC mismatch: %04X instead of %04X", unsigned(st.crc), unsigned(expectedCrc));
        return EPDC_ERR_WFLIB_CRC_MISMATCH;
    }
    return 0;
}

} // namespace

// Binds the source to the EEPROM and record and installs readEeprom. For a stream of 1000 bytes
// the end is 292 + 1000 + 2 = 1294, which must be below the device type's limit; a zero length is
// rejected as well.
extern "C" int pl_wflib_init_eeprom(wflib_reader* reader, eeprom_wflib_source* source, const eeprom_device* eeprom,
                                    const dispinfo_record* dispinfo) {
    if (!reader || !source || !eeprom || !dispinfo || eeprom->type >= EEPROM_TYPE_COUNT)
        return EPDC_ERR_INVALID_PARAMETER;
    source->eeprom = eeprom;
    source->dispinfo = dispinfo;
    source->offset = 0;
    // The compressed stream and its CRC must lie inside the EEPROM before any
    // of it is read.
    uint64_t end = uint64_t(DISPINFO_SIZE) + dispinfo->waveform_lzss_length + 2;
    if (dispinfo->waveform_lzss_length == 0 || end >= eeprom_types[eeprom->type].limit) {
        epdc_log("wflib : LZSS length %u does not fit the EEPROM", unsigned(dispinfo->waveform_lzss_length));
        return EPDC_ERR_EEPROM_OFFSET;
    }
    reader->read = readEeprom;
    reader->size = dispinfo->waveform_full_length;
    reader->source = source;
    // A null close makes pl_wflib_close do nothing for this source.
    reader->close = nullptr;  // nothing to release: the EEPROM is not a file
    // waveform_id may fill all 64 bytes without a NUL, so the copy gets one extra byte for the
    // terminator.
    char id[sizeof dispinfo->waveform_id + 1] = {0};
    for (size_t i = 0; i < sizeof dispinfo->waveform_id && dispinfo->waveform_id[i]; ++i)
        id[i] = dispinfo->waveform_id[i];
    epdc_log("wflib : EEPROM + LZSS (%s)", id);
    return 0;
}
