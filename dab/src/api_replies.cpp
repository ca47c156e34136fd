// Reply decoders of the receiver commands with fixed-size replies, and the
// getters that send a command and take its reply in one call.
#include <cstring>

#include "api_command.h"
#include "chip_opcodes.h"
#include "kt/tTime.h"

// Every decoder below starts with readFor, so it reads only when its own command was the last one
// accepted. Fields start at reply byte 4.
int cApi_Command::get_part_info__reply(_get_part_info__data* info) {
    if (!info) return INVALID_INPUT;
    if (readFor(OP_GET_PART_INFO, 23) != SUCCESS) return COMMAND_ERROR;
    info->CHIPREV = reply_buffer[4];
    info->ROMID = reply_buffer[5];
    info->PART = replyU16(8);
    return SUCCESS;
}

int cApi_Command::getPartinfo(_get_part_info__data* info) {
    int result = get_part_info__command();
    // The getters send and read back to back with no wait. A failed send returns its own code, and
    // no read is attempted.
    return result != SUCCESS ? result : get_part_info__reply(info);
}

int cApi_Command::get_sys_state__reply(_get_sys_state__data* state) {
    if (!state) return INVALID_INPUT;
    if (readFor(OP_GET_SYS_STATE, 6) != SUCCESS) return COMMAND_ERROR;
    state->IMAGE = reply_buffer[4];
    return SUCCESS;
}

int cApi_Command::getSysState(_get_sys_state__data* state) {
    int result = get_sys_state__command();
    return result != SUCCESS ? result : get_sys_state__reply(state);
}

// Decodes the same bit fields that power_up__command packs. CTSIEN is not read back and stays as
// the caller set it.
int cApi_Command::get_power_up_args__reply(_get_power_up_args__data* args) {
    if (!args) return INVALID_INPUT;
    if (readFor(OP_GET_POWER_UP_ARGS, 18) != SUCCESS) return COMMAND_ERROR;
    args->CLK_MODE = uint8_t((reply_buffer[6] >> 4) & 0x03);
    args->TR_SIZE = uint8_t(reply_buffer[6] & 0x0F);
    args->IBIAS = uint8_t(reply_buffer[7] & 0x7F);
    args->XTAL_FREQ = replyU32(8);
    args->CTUN = uint8_t(reply_buffer[12] & 0x3F);
    args->IBIAS_RUN = uint8_t(reply_buffer[17] & 0x7F);
    return SUCCESS;
}

int cApi_Command::get_func_info__reply(_get_func_info__data* info) {
    if (!info) return INVALID_INPUT;
    if (readFor(OP_GET_FUNC_INFO, 12) != SUCCESS) return COMMAND_ERROR;
    info->VERSION_MAJOR = reply_buffer[4];
    info->VERSION_MINOR = reply_buffer[5];
    info->VERSION_BUILD = reply_buffer[6];
    // Flag bits are stored unshifted: NOSVN is 0x80 when set, while LOCATION is shifted down to a
    // value from 0 to 3.
    info->NOSVN = reply_buffer[7] & 0x80;
    info->LOCATION = uint8_t((reply_buffer[7] >> 4) & 0x03);
    info->MIXEDREV = reply_buffer[7] & 0x02;
    info->LOCALMOD = reply_buffer[7] & 0x01;
    info->SVNID = replyU32(8);
    return SUCCESS;
}

int cApi_Command::get_property__reply(uint16_t* value) {
    if (!value) return INVALID_INPUT;
    if (readFor(OP_GET_PROPERTY, 6) != SUCCESS) return COMMAND_ERROR;
    *value = replyU16(4);
    return SUCCESS;
}

int cApi_Command::getProperty(uint16_t id, uint16_t* value) {
    int result = get_property__command(id);
    return result != SUCCESS ? result : get_property__reply(value);
}

int cApi_Command::read_storage(uint16_t offset, size_t length, uint8_t* destination) {
    if (!destination) return INVALID_INPUT;
    // destination is cleared before the length check, so it must hold length bytes even when the
    // call is refused as too long.
    memset(destination, 0, length);
    // Bounding length by kMaxStorageRead keeps length plus the 4-byte header inside reply_buffer.
    if (length > kMaxStorageRead) return INVALID_INPUT;
    begin(OP_READ_STORAGE, 4);
    cmdU16(2, offset);
    int result = send(4);
    if (result != SUCCESS) return result;
    if (readFor(OP_READ_STORAGE, length + 4) != SUCCESS) return COMMAND_ERROR;
    memcpy(destination, reply_buffer + 4, length);
    return SUCCESS;
}

int cApi_Command::get_digital_service_data__reply(_get_digital_service_data__data* data) {
    if (!data) return INVALID_INPUT;
    memset(data, 0, sizeof *data);
    if (readFor(OP_GET_DIGITAL_SERVICE_DATA, 24) != SUCCESS) return COMMAND_ERROR;
    // count is the payload byte count announced in the 24-byte header.
    uint16_t count = replyU16(18);
    if (count) {
        // The reply buffer holds the largest block the chip sends.
        if (size_t(count) + 24 > kReplyBufferSize) count = uint16_t(kReplyBufferSize - 24);
        // When clamped, BYTE_COUNT below reports the clamped count, not the announced one.
        if (readMore(size_t(count) + 24) != SUCCESS) return COMMAND_ERROR;
    }
    // Header fields are decoded after any longer re-read, so they come from the same read as the
    // payload. payload points into reply_buffer and is valid only until the next read.
    data->DSRVOVFLINT = reply_buffer[4] & 0x02;
    data->DSRVPCKTINT = reply_buffer[4] & 0x01;
    data->BUFF_COUNT = reply_buffer[5];
    data->SRV_STATE = reply_buffer[6];
    data->DATA_SRC = uint8_t(reply_buffer[7] >> 6);
    data->DSCTY = uint8_t(reply_buffer[7] & 0x3F);
    data->SERVICE_ID = replyU32(8);
    data->COMPONENT_ID = replyU32(12);
    data->UATYPE = replyU16(16);
    data->BYTE_COUNT = count;
    data->SEG_NUM = replyU16(20);
    data->NUM_SEGS = replyU16(22);
    data->payload = reply_buffer + 24;
    return SUCCESS;
}

int cApi_Command::getDigitalServiceData(bool statusOnly, bool ack, _get_digital_service_data__data* data) {
    int result = get_digital_service_data__command(statusOnly, ack);
    return result != SUCCESS ? result : get_digital_service_data__reply(data);
}

int cApi_Command::dab_digrad_status__reply(dab_metrics_digital* m) {
    if (!m) return INVALID_INPUT;
    if (readFor(OP_DAB_DIGRAD_STATUS, 22) != SUCCESS) return COMMAND_ERROR;
    const uint8_t ints = reply_buffer[4], state = reply_buffer[5];
    // Five interrupt bits of byte 4 and three state bits of byte 5 map one to one onto
    // DAB_METRIC_* flags. Every other flag bit is cleared.
    m->flags = uint8_t(((ints & 0x10) ? DAB_METRIC_HARDMUTEINT : 0) | ((ints & 0x08) ? DAB_METRIC_FICERRINT : 0) |
                       ((ints & 0x04) ? DAB_METRIC_ACQINT : 0) | ((ints & 0x02) ? DAB_METRIC_RSSIHINT : 0) |
                       ((ints & 0x01) ? DAB_METRIC_RSSILINT : 0) | ((state & 0x10) ? DAB_METRIC_HARDMUTE : 0) |
                       ((state & 0x08) ? DAB_METRIC_FICERR : 0) | ((state & 0x04) ? DAB_METRIC_ACQ : 0));
    // Only the DAB_METRIC_VALID bit is replaced, by bit 0 of the state byte. The other valid bits
    // stay as the caller left them, which setEmptyMetrics relies on.
    m->valid = uint8_t((m->valid & ~DAB_METRIC_VALID) | (state & 0x01));
    // rssi and fftOffset are signed bytes; the other metrics are unsigned.
    m->rssi = int8_t(reply_buffer[6]);
    m->snr = reply_buffer[7];
    m->ficQuality = reply_buffer[8];
    m->cnr = reply_buffer[9];
    m->fibErrorCount = replyU16(10);
    m->frequency = replyU32(12);
    m->frequencyIndex = reply_buffer[16];
    m->fftOffset = int8_t(reply_buffer[17]);
    m->antcap = replyU16(18);
    m->cuLevel = replyU16(20);
    return SUCCESS;
}

int cApi_Command::digRadioState(bool digradAck, bool attune, bool stcAck, dab_metrics_digital* metrics) {
    int result = dab_digrad_status__command(digradAck, attune, stcAck);
    return result != SUCCESS ? result : dab_digrad_status__reply(metrics);
}

int cApi_Command::dab_get_event_status__reply(_dab_get_event_status__data* status) {
    if (!status) return INVALID_INPUT;
    if (readFor(OP_DAB_GET_EVENT_STATUS, 8) != SUCCESS) return COMMAND_ERROR;
    status->RECFGINT = reply_buffer[4] & 0x80;
    status->RECFGWRNINT = reply_buffer[4] & 0x40;
    status->ANNOINT = reply_buffer[4] & 0x08;
    status->SVRLISTINT = reply_buffer[4] & 0x01;
    status->SVRLIST = reply_buffer[5] & 0x01;
    status->SVRLIST_VER = replyU16(6);
    return SUCCESS;
}

int cApi_Command::getEventStatus(bool ack, _dab_get_event_status__data* status, int64_t delay_ms) {
    int result = dab_get_event_status__command(ack);
    if (result != SUCCESS) return result;
    // A delay_ms of 0 or less reads the reply at once.
    if (delay_ms > 0) tTime::sleep(delay_ms);
    return dab_get_event_status__reply(status);
}

int cApi_Command::dab_get_ensemble_info__reply(_dab_get_ensemble_info__data* info) {
    if (!info) return INVALID_INPUT;
    if (readFor(OP_DAB_GET_ENSEMBLE_INFO, 22) != SUCCESS) return COMMAND_ERROR;
    info->EID = replyU16(4);
    // The label points 16 bytes into reply_buffer and is not copied, so it is valid only until the
    // next read.
    info->label = reply_buffer + 6;
    info->labelLength = 16;
    return SUCCESS;
}

int cApi_Command::dab_get_time__reply(_dab_get_time__data* time) {
    if (!time) return INVALID_INPUT;
    if (readFor(OP_DAB_GET_TIME, 11) != SUCCESS) return COMMAND_ERROR;
    time->YEAR = replyU16(4);
    time->MONTH = reply_buffer[6];
    time->DAYS = reply_buffer[7];
    time->HOURS = reply_buffer[8];
    time->MINUTES = reply_buffer[9];
    time->SECONDS = reply_buffer[10];
    return SUCCESS;
}

int cApi_Command::getTime(uint8_t type, _dab_get_time__data* time) {
    int result = dab_get_time__command(type);
    return result != SUCCESS ? result : dab_get_time__reply(time);
}

int cApi_Command::dab_get_audio_info__reply(_dab_get_audio_info__data* info) {
    if (!info) return INVALID_INPUT;
    if (!hw_ || lastCommand_ != OP_DAB_GET_AUDIO_INFO) return COMMAND_ERROR;
    // Unlike the other decoders, a failed read returns readReply's own code rather than
    // COMMAND_ERROR.
    int result = hw_->readReply(9, reply_buffer);
    if (result != SUCCESS) return result;
    info->AUDIO_BIT_RATE = replyU16(4);
    info->AUDIO_SAMPLE_RATE = replyU16(6);
    // AUDIO_MODE is a 2-bit value, while AUDIO_SBR and AUDIO_PS keep their raw masked bits 0x08
    // and 0x04.
    info->AUDIO_MODE = uint8_t(reply_buffer[8] & 0x03);
    info->AUDIO_SBR = reply_buffer[8] & 0x08;
    info->AUDIO_PS = reply_buffer[8] & 0x04;
    return SUCCESS;
}

int cApi_Command::getAudioInfo(_dab_get_audio_info__data* info) {
    int result = dab_get_audio_info__command();
    return result != SUCCESS ? result : dab_get_audio_info__reply(info);
}

int cApi_Command::test_get_rssi__reply(int16_t* value) {
    if (!value) return INVALID_INPUT;
    *value = 0;
    // value is zeroed first, so every failure past the null check leaves it 0.
    if (readFor(OP_TEST_GET_RSSI, 6) != SUCCESS) return COMMAND_ERROR;
    *value = replyS16(4);
    return SUCCESS;
}

int cApi_Command::getHighResolutionRssi(int16_t* value) {
    if (!value) return INVALID_INPUT;
    int result = test_get_rssi__command();
    if (result != SUCCESS) {
        *value = 0;
        return result;
    }
    return test_get_rssi__reply(value);
}

int cApi_Command::dab_test_get_ber_info__reply(_dab_test_get_ber_info__data* ber) {
    if (!ber) return INVALID_INPUT;
    if (readFor(OP_DAB_TEST_GET_BER_INFO, 12) != SUCCESS) return COMMAND_ERROR;
    ber->ERR_BITS = replyU32(4);
    ber->TOTAL_BITS = replyU32(8);
    return SUCCESS;
}

int cApi_Command::getBerInfo(_dab_test_get_ber_info__data* ber) {
    int result = dab_test_get_ber_info__command();
    return result != SUCCESS ? result : dab_test_get_ber_info__reply(ber);
}
