// Replies of variable length, read in two or more steps of the same reply:
// the service list (in windows when long), component information, service
// linking, the frequency list and frequency information.
#include <algorithm>
#include <cstring>

#include "api_command.h"
#include "chip_opcodes.h"
#include "kt/tTime.h"

// Reads the list announced by the last list command in one of three ways. A list shorter than
// kWholeListLimit is read whole. A longer list with offset 0 is read as a first buffer-full. Any
// other offset is read as a window starting there, through READ_OFFSET. list->data always points
// into reply_buffer, so it is valid only until the next read.
int cApi_Command::get_digital_service_list__reply(uint32_t offset, _get_digital_service_list__data* list) {
    if (!list) return INVALID_INPUT;
    if (!hw_) return COMMAND_ERROR;
    // Offsets must be multiples of 4. realign_service_list_buffer rounds down to meet this.
    if (offset % 4) return INVALID_INPUT;
    // After a windowed read, lastCommand_ is READ_OFFSET. A later call therefore lands here and
    // resends the list command with the stored type.
    if (lastCommand_ != OP_GET_DIGITAL_SERVICE_LIST) {
        int result = get_digital_service_list__command(serviceListType_);
        if (result != SUCCESS) return result;
    }
    // These are cleared before any read, so a failure below leaves no pointer to stale bytes.
    list->offset = 0;
    list->sizeRead = 0;
    list->data = nullptr;
    if (readFor(OP_GET_DIGITAL_SERVICE_LIST, 6) != SUCCESS) return COMMAND_ERROR;
    const uint32_t size = replyU16(4);
    list->size = uint16_t(size);
    list->readPosition = 2;
    if (size == 0) return SUCCESS;
    // For example, size 500 reads 506 bytes, with data at reply byte 6 and sizeRead 500, whatever
    // offset was asked for.
    if (size < kWholeListLimit) {
        if (readFor(OP_GET_DIGITAL_SERVICE_LIST, size + 6) != SUCCESS) return COMMAND_ERROR;
        list->data = reply_buffer + 6;
        list->sizeRead = uint16_t(size);
        return SUCCESS;
    }
    if (offset == 0) {
        if (readFor(OP_GET_DIGITAL_SERVICE_LIST, kReplyBufferSize) != SUCCESS) return COMMAND_ERROR;
        list->data = reply_buffer + 6;
        // This window starts at list byte 0 and ends where the reply buffer ends.
        list->sizeRead = uint16_t(kReplyBufferSize - 6);
        return SUCCESS;
    }
    if (offset >= size) return INVALID_INPUT;
    int result = read_offset__command(uint16_t(offset));
    if (result != SUCCESS) return result;
    // The reply in hand is still the list; it now starts at the offset.
    size_t length = std::min<size_t>(size - offset + 4, kReplyBufferSize);
    if (readMore(length) != SUCCESS) return COMMAND_ERROR;
    list->offset = offset;
    list->data = reply_buffer + 4;
    list->sizeRead = uint16_t(length - 4);
    return SUCCESS;
}

int cApi_Command::getDigitalServiceList(uint8_t type, uint32_t offset, _get_digital_service_list__data* list,
                                        int64_t delay_ms) {
    int result = get_digital_service_list__command(type);
    if (result != SUCCESS) return result;
    if (delay_ms > 0) tTime::sleep(delay_ms);
    return get_digital_service_list__reply(offset, list);
}

int cApi_Command::realign_service_list_buffer(uint32_t position, uint32_t length,
                                              _get_digital_service_list__data* list) {
    if (!list) return INVALID_INPUT;
    // The sums are 64-bit so that position + length cannot wrap near the top of the 32-bit range.
    auto covered = [&] {
        return list->data && position >= list->offset &&
               uint64_t(position) + length <= uint64_t(list->offset) + list->sizeRead;
    };
    if (covered()) return SUCCESS;
    if (uint64_t(position) + length > list->size) return INVALID_INPUT;
    // Masking with ~3u rounds down to the 4-byte boundary the reply demands; for example, position
    // 1001 asks for 1000.
    int result = get_digital_service_list__reply(position & ~3u, list);
    if (result != SUCCESS) return result;
    // Even after the re-read, the window can end before position + length, for example when length
    // exceeds one buffer-full; that case is reported as INVALID_INPUT.
    return covered() ? SUCCESS : INVALID_INPUT;
}

int cApi_Command::dab_get_component_info__reply(_dab_get_component_info__data* info) {
    // A re-read of the reply that fails, after the first one succeeded.
    constexpr int kReReadFailed = 33;
    if (!info) return INVALID_INPUT;
    memset(info, 0, sizeof *info);
    size_t covered = 31;  // up to the first entry's type and length
    if (readFor(OP_DAB_GET_COMPONENT_INFO, covered) != SUCCESS) return COMMAND_ERROR;
    info->GLOBAL_ID = reply_buffer[4];
    info->LANGUAGE = reply_buffer[6];
    info->CHARSET = reply_buffer[7];
    info->label = reply_buffer + 8;
    info->labelLength = 16;
    info->CHAR_ABBREV = replyU16(24);
    // The record holds 16 entries, whatever the chip announces; each entry
    // is read only as far as it reaches.
    const unsigned entries = std::min<unsigned>(reply_buffer[26], kMaxUserApplications);
    size_t pos = 28;
    // Each entry is a 16-bit type, a byte whose low five bits give the data length, then the data.
    // The reply is re-read longer whenever the next header or data lies past the bytes read so
    // far.
    for (unsigned i = 0; i < entries; ++i) {
        if (pos + 3 > covered) {
            covered = pos + 3;
            if (readMore(covered) != SUCCESS) return kReReadFailed;
        }
        _dab_ua_entry& e = info->entries[i];
        e.type = replyU16(pos);
        e.dataLength = uint8_t(reply_buffer[pos + 2] & 0x1F);
        const size_t end = pos + 3 + e.dataLength;
        if (end > covered) {
            covered = end;
            if (readMore(covered) != SUCCESS) return kReReadFailed;
        }
        memcpy(e.data, reply_buffer + pos + 3, e.dataLength);
        info->NUM_ENTRIES = uint8_t(i + 1);
        // Example: an entry at 28 with length 4 has data at 31..34, end 35, and the next entry at
        // 36. With length 5, end is 36 and there is no pad.
        pos = end + (e.dataLength % 2 == 0 ? 1 : 0);  // even lengths carry a pad byte
    }
    return SUCCESS;
}

int cApi_Command::getComponentInfo(uint32_t sid, uint32_t cid, _dab_get_component_info__data* info) {
    int result = dab_get_component_info__command(sid, cid);
    return result != SUCCESS ? result : dab_get_component_info__reply(info);
}

int cApi_Command::dab_get_service_linking_info__reply(_dab_get_service_linking_info__data* info) {
    if (!info) return INVALID_INPUT;
    memset(info, 0, sizeof *info);
    if (readFor(OP_DAB_GET_SERVICE_LINKING_INFO, 8) != SUCCESS) return COMMAND_ERROR;
    info->flags = reply_buffer[4];
    // size counts the bytes after the 8-byte header.
    const size_t size = replyU16(6);
    if (size == 0) return SUCCESS;
    // A list too large for the buffer returns HAL_ERROR without a second read, and info->size
    // stays 0.
    if (size + 8 > kReplyBufferSize) return HAL_ERROR;
    if (readMore(size + 8) != SUCCESS) return COMMAND_ERROR;
    info->size = uint16_t(size);
    info->elements = reply_buffer + 8;
    return SUCCESS;
}

int cApi_Command::dab_get_freq_list__reply(_dab_get_freq_list__data* list) {
    if (!list) return INVALID_INPUT;
    list->count = 0;
    list->frequencies = nullptr;
    if (readFor(OP_DAB_GET_FREQ_LIST, 8) != SUCCESS) return COMMAND_ERROR;
    list->count = reply_buffer[4];
    // The read covers the 8-byte header plus four bytes per frequency; for example, count 5 reads
    // 28 bytes. A failed second read still returns SUCCESS with count set and frequencies null, so
    // callers must check both.
    if (readMore((size_t(list->count) + 2) * 4) == SUCCESS) list->frequencies = reply_buffer + 8;
    return SUCCESS;
}

int cApi_Command::dab_get_freq_info__reply(_dab_get_freq_info__data* info) {
    if (!info) return INVALID_INPUT;
    info->count = 0;
    info->entries = nullptr;
    if (readFor(OP_DAB_GET_FREQ_INFO, 8) != SUCCESS) return COMMAND_ERROR;
    // Widened to 64 bits so that count * 12 + 8 cannot overflow before the size check; for
    // example, count 3 needs 44 bytes.
    const uint64_t count = replyU32(4);
    if (count == 0) return SUCCESS;
    if (count * 12 + 8 > kReplyBufferSize) return HAL_ERROR;
    if (readMore(size_t(count) * 12 + 8) != SUCCESS) return COMMAND_ERROR;
    info->count = uint32_t(count);
    info->entries = reply_buffer + 8;
    return SUCCESS;
}
