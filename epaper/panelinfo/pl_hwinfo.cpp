// Hardware information record of the panel interface board.
#include <cstring>

#include "log_time.h"
#include "pl_crc.h"
#include "pl_wflib.h"

namespace {

// Fields are big-endian in the EEPROM: bytes 0x01 0x2C give 300, and 0xFF 0x38 give -200 once cast
// to int16_t.
int16_t be16(const uint8_t* p) { return int16_t((p[0] << 8) | p[1]); }
int32_t be32(const uint8_t* p) {
    return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// Any index below 0 or at or above count maps to "invalid" instead of reading past the table.
const char* pick(int value, const char* const* names, int count) {
    return value >= 0 && value < count ? names[value] : "invalid";
}

} // namespace

extern "C" {

// Reads all 102 bytes from EEPROM offset 0 and checks them before record is touched, so on any -1
// return the caller's record is left as it was.
int pl_hwinfo_init(hwinfo_record* record, const eeprom_device* eeprom) {
    if (!record) return -1;
    uint8_t raw[HWINFO_SIZE];
    if (eeprom_read(eeprom, 0, HWINFO_SIZE, raw) != 0) {
        epdc_log("hwinfo : Failed to read EEPROM contents");
        return -1;
    }
    // The CRC covers bytes 0 to 99; the big-endian CRC value sits in the last two bytes, 100 and
    // 101.
    uint16_t computed = crc16_run(crc16_init, raw, HWINFO_CRC_SPAN);
    uint16_t stored = uint16_t(be16(raw + HWINFO_CRC_SPAN));
    if (computed != stored) {
        epdc_log("hwinfo : CRC mismatch: %04X instead of %04X", unsigned(computed), unsigned(stored));
        return -1;
    }
    // The version is checked only after the CRC, so a corrupted version byte is reported as a CRC
    // mismatch.
    if (raw[0] != HWINFO_VERSION) {
        epdc_log("hwinfo : Unsupported version number: %d, required version is %d", int(raw[0]), HWINFO_VERSION);
        return -1;
    }
    // The packed layout matches the EEPROM image byte for byte, so this copy fills the single-byte
    // fields and board_type; the multi-byte fields are then rewritten in host order from their
    // offsets: vcom at 1 to 20, adc_scale at 96 and 98.
    memcpy(record, raw, HWINFO_SIZE);
    record->vcom.dac_x1 = be16(raw + 1);
    record->vcom.dac_y1 = be16(raw + 3);
    record->vcom.dac_x2 = be16(raw + 5);
    record->vcom.dac_y2 = be16(raw + 7);
    record->vcom.vgpos_mv = be32(raw + 9);
    record->vcom.vgneg_mv = be32(raw + 13);
    record->vcom.swing_ideal = be32(raw + 17);
    record->adc_scale_1 = be16(raw + 96);
    record->adc_scale_2 = be16(raw + 98);
    // The stored value has already been converted from big-endian and equals the computed CRC
    // here.
    record->crc = stored;
    // Cuts the board name at 8 characters, so the logged board type has at most 8.
    record->board_type[8] = 0;  // only the first 8 characters count
    return 0;
}

// Each table's count matches its array length, so pick never reads past the names.
const char* pl_hwinfo_hvPmic(int value) {
    static const char* const names[] = {"none", "MAX17135", "TPS65185"};
    return pick(value, names, 3);
}

const char* pl_hwinfo_i2cMode(int value) {
    static const char* const names[] = {"none", "HOST", "DISP", "S1D13524", "SC18IS6XX"};
    return pick(value, names, 5);
}

const char* pl_hwinfo_tempSensor(int value) {
    static const char* const names[] = {"none", "LM75"};
    return pick(value, names, 2);
}

const char* pl_hwinfo_epdcRef(int value) {
    static const char* const names[] = {"none", "S1D13524", "S1D13541"};
    return pick(value, names, 3);
}

void pl_hwinfo_log(const hwinfo_record* r) {
    if (!r) return;
    // One byte more than board_type, so a name that fills the whole field still ends with a
    // terminator.
    char board[sizeof r->board_type + 1];
    memcpy(board, r->board_type, sizeof r->board_type);
    board[sizeof r->board_type] = 0;
    epdc_log("hwinfo : Version: %d", int(r->version));
    epdc_log("hwinfo : VCOM DAC info: dac[%d]=%d, dac[%d]=%d", int(r->vcom.dac_x1), int(r->vcom.dac_y1),
             int(r->vcom.dac_x2), int(r->vcom.dac_y2));
    epdc_log("hwinfo : Gate PSU info: VGPOS=%d, VGNEG=%d, swing=%d", int(r->vcom.vgpos_mv), int(r->vcom.vgneg_mv),
             int(r->vcom.swing_ideal));
    epdc_log("hwinfo : Board type: %s, version: %d.%d", board, int(r->board_ver_maj), int(r->board_ver_min));
    epdc_log("hwinfo : vcom_mode=%d, hv_pmic=%s, vcom_dac=%d, vcom_adc=%d", int(r->vcom_mode),
             pl_hwinfo_hvPmic(r->hv_pmic), int(r->vcom_dac), int(r->vcom_adc));
    epdc_log("hwinfo : io_config=%d, i2c_mode=%s, temp_sensor=%s, frame_buffer=%d", int(r->io_config),
             pl_hwinfo_i2cMode(r->i2c_mode), pl_hwinfo_tempSensor(r->temp_sensor), int(r->frame_buffer));
    epdc_log("hwinfo : epdc_ref=%s, adc_scale_1=%d, adc_scale_2=%d", pl_hwinfo_epdcRef(r->epdc_ref),
             int(r->adc_scale_1), int(r->adc_scale_2));
    epdc_log("hwinfo : CRC16: %04X", unsigned(r->crc));
}

} // extern "C"
