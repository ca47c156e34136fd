// Command bytes of every receiver command, and the send/read discipline.
#include "api_command.h"

#include <cstring>

#include "chip_opcodes.h"

// Takes ownership of the hardware access. With a null pointer, every send and read below returns
// COMMAND_ERROR before any transfer.
cApi_Command::cApi_Command(std::unique_ptr<cHw_Access> hw) : hw_(std::move(hw)) {}

// Zeroes only the first length bytes of the shared cmd_arg buffer. Each builder must therefore
// pass at least the length it later sends, or bytes left from an earlier, longer command go out
// with this one.
void cApi_Command::begin(uint8_t opcode, size_t length) {
    memset(cmd_arg, 0, length);
    cmd_arg[0] = opcode;
}

int cApi_Command::send(size_t length) {
    if (!hw_) return COMMAND_ERROR;
    if (hw_->writeCommand(length, cmd_arg) != SUCCESS) {
        // What the chip holds now is unknown: no reply may be taken for
        // an earlier command.
        lastCommand_ = 0;
        return COMMAND_ERROR;
    }
    // The opcode is recorded only after a successful write. That is what lets readFor refuse to
    // read a reply for any command other than the one the chip just accepted.
    lastCommand_ = cmd_arg[0];
    return SUCCESS;
}

int cApi_Command::readFor(uint8_t opcode, size_t length) {
    // A read never clears lastCommand_. The same reply can therefore be read again, at a greater
    // length, as long as no other command has been sent in between.
    if (!hw_ || lastCommand_ != opcode) return COMMAND_ERROR;
    return readMore(length);
}

int cApi_Command::readMore(size_t length) {
    if (!hw_) return COMMAND_ERROR;
    // There is no opcode check here. Callers use this only after readFor has confirmed the
    // command, to read the reply in hand again up to length bytes, decoding header fields at the
    // same offsets afterwards.
    return hw_->readReply(length, reply_buffer) == SUCCESS ? SUCCESS : COMMAND_ERROR;
}

// No lastCommand_ check, so this can be called at any time. It overwrites reply_buffer, including
// the bytes that earlier reply records still point into. The buffer is cleared first, so a failed
// read leaves zeros there.
int cApi_Command::read_status(_status_bits* status) {
    if (!status) return INVALID_INPUT;
    memset(reply_buffer, 0, sizeof reply_buffer);
    if (readMore(4) != SUCCESS) return COMMAND_ERROR;
    // Each flag keeps its masked bit rather than 1, so it must be tested for non-zero. For
    // example, CTS is 0x80 when set.
    status->CTS = reply_buffer[0] & 0x80;
    status->ERR_CMD = reply_buffer[0] & 0x40;
    status->DACQINT = reply_buffer[0] & 0x20;
    status->DSRVINT = reply_buffer[0] & 0x10;
    status->STCINT = reply_buffer[0] & 0x01;
    status->DEVNTINT = reply_buffer[1] & 0x20;
    status->PUP_STATE = reply_buffer[3] & 0xC0;
    status->ERRORS = reply_buffer[3] & 0x1F;
    return SUCCESS;
}

int cApi_Command::power_up__command(const _get_power_up_args__data* args) {
    if (!args) return INVALID_INPUT;
    begin(OP_POWER_UP, 16);
    cmd_arg[1] = uint8_t(args->CTSIEN ? 0x80 : 0);
    // CLK_MODE fills bits 5..4 and TR_SIZE bits 3..0 of one byte. For example, CLK_MODE 1 and
    // TR_SIZE 7 give 0x17.
    cmd_arg[2] = uint8_t(((args->CLK_MODE & 0x03) << 4) | (args->TR_SIZE & 0x0F));
    cmd_arg[3] = uint8_t(args->IBIAS & 0x7F);
    cmdU32(4, args->XTAL_FREQ);
    cmd_arg[8] = uint8_t(args->CTUN & 0x3F);
    cmd_arg[9] = 0x10;
    cmd_arg[13] = uint8_t(args->IBIAS_RUN & 0x7F);
    return send(16);
}

int cApi_Command::host_load__command(size_t length, const uint8_t* data) {
    // Arguments are checked before begin, so a refused call leaves cmd_arg and lastCommand_
    // untouched. The image bytes follow a 4-byte header, so a full chunk of kMaxHostLoad bytes
    // sends 4096 bytes.
    if (length > kMaxHostLoad || (length && !data)) return INVALID_INPUT;
    begin(OP_HOST_LOAD, 4);
    if (length) memcpy(cmd_arg + 4, data, length);
    return send(4 + length);
}

int cApi_Command::flash_load__command(uint32_t address) {
    begin(OP_FLASH_LOAD, 12);
    cmdU32(4, address);
    return send(12);
}

int cApi_Command::host_to_flash_write__command(size_t length, const uint8_t* data) {
    if (length > kMaxFlashWrite || (length && !data)) return INVALID_INPUT;
    // Every flash operation uses the OP_FLASH_LOAD opcode; they are told apart by the sub-command
    // in byte 1.
    begin(OP_FLASH_LOAD, 16);
    cmd_arg[1] = FLASH_SUB_WRITE;
    cmd_arg[2] = 0x0C;
    cmd_arg[3] = 0xED;
    cmdU32(8, flashWriteAddress_);
    // The length fits 16 bits because it is bounded by kMaxFlashWrite above.
    cmdU16(12, uint16_t(length));
    if (length) memcpy(cmd_arg + 16, data, length);
    int result = send(16 + length);
    // Only a successful send advances flashWriteAddress_. Consecutive calls thus write contiguous
    // blocks, and after a failure the same block can be sent again to the same address.
    if (result == SUCCESS) flashWriteAddress_ += uint32_t(length);
    return result;
}

int cApi_Command::Flash_Set_Property(uint16_t id, uint16_t value) {
    begin(OP_FLASH_LOAD, 8);
    cmd_arg[1] = FLASH_SUB_SET_PROPERTY;
    cmdU16(4, id);
    cmdU16(6, value);
    return send(8);
}

int cApi_Command::Flash_Get_Properties(uint16_t id, uint16_t* value) {
    if (!value) return INVALID_INPUT;
    begin(OP_FLASH_LOAD, 4);
    cmd_arg[1] = FLASH_SUB_GET_PROPERTY;
    cmdU16(2, id);
    int result = send(4);
    if (result != SUCCESS) return result;
    // All flash sub-commands record the same opcode, so this check only shows that some flash
    // command went last. The send just above is what makes it this one.
    if (readFor(OP_FLASH_LOAD, 6) != SUCCESS) return COMMAND_ERROR;
    *value = replyU16(4);
    return SUCCESS;
}

int cApi_Command::Erase_Flash() {
    begin(OP_FLASH_LOAD, 4);
    cmd_arg[1] = FLASH_SUB_ERASE;
    cmd_arg[2] = 0xDE;
    cmd_arg[3] = 0xC0;
    return send(4);
}

int cApi_Command::load_init__command() {
    begin(OP_LOAD_INIT, 2);
    return send(2);
}

int cApi_Command::boot__command() {
    begin(OP_BOOT, 2);
    return send(2);
}

int cApi_Command::get_part_info__command() {
    begin(OP_GET_PART_INFO, 2);
    return send(2);
}

int cApi_Command::get_sys_state__command() {
    begin(OP_GET_SYS_STATE, 2);
    return send(2);
}

int cApi_Command::get_power_up_args__command() {
    begin(OP_GET_POWER_UP_ARGS, 2);
    return send(2);
}

int cApi_Command::read_offset__command(uint16_t offset) {
    begin(OP_READ_OFFSET, 4);
    cmdU16(2, offset);
    return send(4);
}

int cApi_Command::get_func_info__command() {
    begin(OP_GET_FUNC_INFO, 2);
    return send(2);
}

int cApi_Command::set_property__command(uint16_t id, uint16_t value) {
    begin(OP_SET_PROPERTY, 6);
    cmdU16(2, id);
    cmdU16(4, value);
    return send(6);
}

int cApi_Command::get_property__command(uint16_t id) {
    begin(OP_GET_PROPERTY, 4);
    cmd_arg[1] = 0x01;  // one property
    cmdU16(2, id);
    return send(4);
}

int cApi_Command::get_digital_service_list__command(uint8_t type) {
    begin(OP_GET_DIGITAL_SERVICE_LIST, 2);
    cmd_arg[1] = uint8_t(type & 0x03);
    int result = send(2);
    // The masked type is remembered only after a successful send. get_digital_service_list__reply
    // uses it to resend the same request when another command has intervened.
    if (result == SUCCESS) serviceListType_ = uint8_t(type & 0x03);
    return result;
}

namespace {
// Builds the shared 12-byte layout of the service start and stop commands. Only bit 0 of type is
// kept, and the two IDs go to bytes 4 and 8.
void serviceCommand(uint8_t opcode, uint8_t type, uint32_t sid, uint32_t cid) {
    memset(cmd_arg, 0, 12);
    cmd_arg[0] = opcode;
    cmd_arg[1] = uint8_t(type & 0x01);
    cmdU32(4, sid);
    cmdU32(8, cid);
}
} // namespace

int cApi_Command::start_digital_service__command(uint8_t type, uint32_t sid, uint32_t cid) {
    serviceCommand(OP_START_DIGITAL_SERVICE, type, sid, cid);
    return send(12);
}

int cApi_Command::stop_digital_service__command(uint8_t type, uint32_t sid, uint32_t cid) {
    serviceCommand(OP_STOP_DIGITAL_SERVICE, type, sid, cid);
    return send(12);
}

int cApi_Command::get_digital_service_data__command(bool statusOnly, bool ack) {
    begin(OP_GET_DIGITAL_SERVICE_DATA, 2);
    // statusOnly sets 0x10 and ack sets 0x01, so both true give 0x11.
    cmd_arg[1] = uint8_t((statusOnly ? 0x10 : 0) | (ack ? 0x01 : 0));
    return send(2);
}

int cApi_Command::dab_tune_freq__command(uint8_t injection, uint8_t index, uint16_t antcap) {
    begin(OP_DAB_TUNE_FREQ, 6);
    // Only the low two bits of injection are kept, while index and antcap pass through unmasked.
    cmd_arg[1] = uint8_t(injection & 0x03);
    cmd_arg[2] = index;
    cmdU16(4, antcap);
    return send(6);
}

int cApi_Command::dab_digrad_status__command(bool digradAck, bool attune, bool stcAck) {
    begin(OP_DAB_DIGRAD_STATUS, 2);
    cmd_arg[1] = uint8_t((digradAck ? 0x08 : 0) | (attune ? 0x04 : 0) | (stcAck ? 0x01 : 0));
    return send(2);
}

int cApi_Command::dab_get_event_status__command(bool ack) {
    begin(OP_DAB_GET_EVENT_STATUS, 2);
    cmd_arg[1] = uint8_t(ack ? 0x01 : 0);
    return send(2);
}

int cApi_Command::dab_get_ensemble_info__command() {
    begin(OP_DAB_GET_ENSEMBLE_INFO, 2);
    return send(2);
}

int cApi_Command::dab_get_service_linking_info__command(uint32_t sid) {
    begin(OP_DAB_GET_SERVICE_LINKING_INFO, 8);
    cmdU32(4, sid);
    return send(8);
}

int cApi_Command::dab_set_freq_list__command(uint8_t count, const uint32_t* frequencies) {
    if (count && !frequencies) return INVALID_INPUT;
    begin(OP_DAB_SET_FREQ_LIST, 4);
    cmd_arg[1] = count;
    // Each frequency takes four bytes after the 4-byte header. So count 3 sends 16 bytes, and
    // count 0 sends the header alone.
    for (size_t i = 0; i < count; ++i) cmdU32(4 + 4 * i, frequencies[i]);
    return send(4 + 4 * size_t(count));
}

int cApi_Command::dab_get_freq_list__command() {
    begin(OP_DAB_GET_FREQ_LIST, 2);
    return send(2);
}

int cApi_Command::dab_get_component_info__command(uint32_t sid, uint32_t cid) {
    begin(OP_DAB_GET_COMPONENT_INFO, 12);
    cmdU32(4, sid);
    cmdU32(8, cid);
    return send(12);
}

int cApi_Command::dab_get_time__command(uint8_t type) {
    begin(OP_DAB_GET_TIME, 2);
    // Unlike the other type arguments, this one is sent without masking.
    cmd_arg[1] = type;
    return send(2);
}

int cApi_Command::dab_get_audio_info__command() {
    begin(OP_DAB_GET_AUDIO_INFO, 2);
    return send(2);
}

int cApi_Command::dab_get_freq_info__command() {
    begin(OP_DAB_GET_FREQ_INFO, 2);
    return send(2);
}

int cApi_Command::test_get_rssi__command() {
    begin(OP_TEST_GET_RSSI, 2);
    return send(2);
}

int cApi_Command::dab_test_get_ber_info__command() {
    begin(OP_DAB_TEST_GET_BER_INFO, 2);
    return send(2);
}
