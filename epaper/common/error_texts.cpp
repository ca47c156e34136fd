// Fixed texts of the e-paper error codes, indexed by code.
#include "error_texts.h"

// The error texts, one per error code, with each entry's position equal to its code:
// `epdc_errorDescription` reads `epdc_errorTexts[code]` directly after checking `0 <= code <
// EPDC_ERROR_TEXTS`. Any code outside that range reads "unknown error" instead of touching the
// table. The error list stores codes, not texts, and `epdc_err_getError` turns each stored code
// into its text through this table. So a new code must be added at the index equal to its value,
// and no entry may be removed or reordered. Otherwise every later code would show its neighbour's
// text. Some entries are readable sentences and others repeat the symbolic name of the code.
const char* const epdc_errorTexts[EPDC_ERROR_TEXTS] = {
    "successful", // 0
    "ignore", // 1
    "invalid parameter", // 2
    "wait for hardware ready timed out", // 3
    "invalid product code", // 4
    "open epson instruction code file failed", // 5
    "open image file failed", // 6
    "load epson instruction code failed, device not ready", // 7
    "Init code checksum error", // 8
    "device not ready after epson instruction code transmission", // 9
    "epson init standy failed", // 10
    "read data from file failed", // 11
    "seek to file begin failed", // 12
    "failed to transfer epson instruction code file", // 13
    "cannot load waveform lib, device not ready", // 14
    "transfer wflib failed", // 15
    "device not ready after waveform lib transfer", // 16
    "device not ready after command 'burst send end'", // 17
    "Failed to initialise LZSS", // 18
    "Failed to decode LZSS data", // 19
    "Failed to flush output data", // 20
    "Failed to read waveform lib CRC", // 21
    "waveform lib CRC mismatch", // 22
    "EPDC_ERR_WAIT_IDLE_AFTER_INIT_GATE_DRV_FAILED", // 23
    "EPDC_ERR_WAIT_IDLE_AFTER_DSPE_TRIG_FAILED", // 24
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_UPD_INIT_FAILED", // 25
    "EPDC_ERR_CLEAR_INIT_FAILED", // 26
    "EPDC_ERR_OTHER_THAN_16_BIT_REQUESTED_AND_UNSUPORTED", // 27
    "EPDC_ERR_UNSUPPORTED_BPP", // 28
    "EPDC_ERR_INVALID_BPP", // 29
    "EPDC_ERR_WAIT_IDLE_BEFORE_FILL_FAILED", // 30
    "epdc fill", // 31
    "epdc cmd load img end", // 32
    "EPDC_ERR_FILL_FAILED", // 33
    "EPDC_ERR_WAIT_IDLE_BEFORE_PATTERN_CHECK_FAILED", // 34
    "EPDC_ERR_WAIT_IDLE_AFTER_PATTERN_CHECK_FAILED", // 35
    "EPDC_ERR_TRANSFER_FILE_FROM_FRAMBUFFER_FAILED", // 36
    "EPDC_ERR_WAIT_IDLE_AFTER_LOAD_IMAGE_FROM_FRAMEBUFFER_FAILED", // 37
    "EPDC_ERR_WAIT_IDLE_BEFORE_LOAD_IMAGE_FROM_FRAMEBUFFER_FAILED", // 38
    "EPDC_ERR_UPDATE_FAILED", // 39
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_UPDATE_FULL_AREA_FAILED", // 40
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_UPDATE_FULL_FAILED", // 41
    "EPDC_ERR_WAIT_UPDATE_END_FAILED", // 42
    "EPDC_ERR_WAIT_IDLE_BEFORE_SET_POWER_STATE_FAILED", // 43
    "EPDC_ERR_SET_POWER_STATE_RUN_FAILED", // 44
    "EPDC_ERR_SET_POWER_STATE_STBY_FAILED", // 45
    "EPDC_ERR_SET_POWER_STATE_SLEEP_FAILED", // 46
    "EPDC_ERR_SET_POWER_STATE_OFF_FAILED", // 47
    "EPDC_ERR_INVALID_POWER_MODE_SELECTED", // 48
    "Failed to turn the EPDC power on", // 49
    "power control busy", // 50
    "EPDC_ERR_WAIT_IDLE_BEFORE_SET_EPD_POWER_ON_FAILED", // 51
    "EPDC_ERR_epson_epdc_set_power_FAILED", // 52
    "EPDC_ERR_LOAD_WAVEFORM_LIB_FAILED", // 53
    "i2c: poll timeout", // 54
    "i2c: error", // 55
    "i2c: received nak", // 56
    "i2c: write error", // 57
    "epdc soft reset", // 58
    "EPDC_ERR_WAIT_IDLE_BEFORE_CLEAR_INIT_FAILED", // 59
    "epdc cmd init PLL", // 60
    "EPDC_ERR_WAIT_IDLE_AFTER_INIT_CLOCKS_FAILED", // 61
    "EPDC_ERR_INVALID_REC_OR_CONF_VALUES", // 62
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_INIT_CTLR_MODE_FAILED", // 63
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_RD_WF_INFO_FAILED", // 64
    "EPDC_ERR_WF_CHECKSUM_ERROR_N_FRAME", // 65
    "EPDC_ERR_WF_CHECKSUM_ERROR_REGION_POINTER", // 66
    "EPDC_ERR_WF_CHECKSUM_ERROR_MODE_TABLE", // 67
    "EPDC_ERR_WF_CHECKSUM_ERROR_TEMPERATURE_REGION", // 68
    "EPDC_ERR_WF_CHECKSUM_ERROR_WAVEFORM_HEADER", // 69
    "EPDC_ERR_WF_CHECKSUM_ERROR", // 70
    "EPDC_ERR_Unsupported_temperature_mode", // 71
    "EPDC_ERR_Invalid_temperature_mode", // 72
    "EPDC_ERR_INVALID_TEMP_MODE", // 73
    "EPDC_ERR_REG_GENERIC_TEMP_CONFIG", // 74
    "EPDC_ERR_update_temp_manual_FAILED", // 75
    "EPDC_ERR_WAIT_IDLE_AFTER_CMD_RD_TEMP_FAILED", // 76
    "EPDC_ERR_update_temp_auto_FAILED", // 77
    "EPDC_ERR_set_power_FAILED", // 78
    "EPDC_ERR_set_temp_mode_FAILED", // 79
    "EPDC_ERR_pl_i2c_reg_write_8_FAILED", // 80
    "EPDC_ERR_pl_i2c_reg_read_8_FAILED", // 81
    "EPDC_ERR_PMIC_WRONG_POWER_SEQUENCE", // 82
    "EPDC_ERR_I2C_READ_HVPMIC_REG_PROD_REV_FAILED", // 83
    "EPDC_ERR_I2C_READ_HVPMIC_REG_PROD_ID_FAILED", // 84
    "epdc s1d135xx: soft reset failed", // 85
    "epdc s1d135xx: hard reset failed", // 86
    "epdc s1d135xx: set power state failed", // 87
    "epdc s1d135xx: load init code failed", // 88
    "epdc s1d135xx: set epd power failed", // 89
    "epdc s1d135xx: init gate drv failed", // 90
    "epdc s1d135xx: wait dspe trigger failed", // 91
    "epdc s1d135xx: wait idle failed", // 92
    "epdc s1d135xx: i2c read failed", // 93
    "epdc s1d135xx: i2c poll failed", // 94
    "epdc s1d135xx: i2c send addr failed", // 95
    "epdc s1d135xx: check product code failed", // 96
    "epdc s1d135xx: load wflib failed", // 97
    "epdc s1d135xx: fill failed", // 98
    "epdc s1d135xx: bypass failed", // 99
    "epdc s1d135xx: bypass pwr0 failed", // 100
    "epdc s1d135xx: bypass pwrcom failed", // 101
    "epdc s1d135xx: bypass disable failed", // 102
    "epdc s1d13524: early init failed", // 103
    "epdc s1d13524: set off failed", // 104
    "epdc s1d13524: check revision failed", // 105
    "epdc s1d13524: init clocks failed", // 106
    "epdc s1d13524: init control mode failed", // 107
    "epdc s1d13524: init failed", // 108
    "epdc s1d13541: early init failed", // 109
    "epdc s1d13541: load wflib failed", // 110
    "epdc s1d13541: init clocks failed", // 111
    "epdc s1d13541: invalid temperature mode", // 112
    "pmic: read hvpmic register fault failed", // 113
    "pmic: pok timeout", // 114
    "open wflib failed", // 115
    "pl wflib: init fatfs", // 116
    "eeprom: offset error", // 117
    "eeprom: i2c write error", // 118
    "eeprom: i2c read error", // 119
    "display info: init fatfs failed", // 120
    "wrong wfid", // 121
    "max17135: init failed", // 122
    "max17135: configure failed", // 123
    "max17135: set vcom voltage failed", // 124
    "max17135: temperature disable failed", // 125
    "max17135: invalid product id", // 126
    "max17135: load timings failed", // 127
    "max17135: compare timings failed", // 128
    "max17135: enable failed (i2c)", // 129
    "max17135: disable failed (i2c)", // 130
    "max17135: set vcom register failed", // 131
    "tps65185: init failed", // 132
    "tps65185: set vcom voltage failed", // 133
    "invalid hv pmic id", // 134
    "fill failed", // 135
    "init clear: failed", // 136
    "init clear: update psu on failed", // 137
    "wait update end failed", // 138
    "transfer image: load partial image failed", // 139
    "transfer image: load full image failed", // 140
    "init show image: update temperature failed", // 141
    "init show image: psu on failed", // 142
    "show image: partial update failed", // 143
    "show image: update failed", // 144
    "psu off failed", // 145
    "update state error", // 146
    "set OFF state failed", // 147
    "EINK 312 TT1: vcom enable failed", // 148
    "EINK C 312 TT2: vcom enable failed", // 149
    "PL type3: vcom enable failed", // 150
    "PL type3: pwr0 enable failed", // 151
    "epdc: instruction code file not found", // 152
    "epdc: waveform file not found", // 153
    "spi: busy", // 154
    "spi: initialization failed", // 155
    "spi: read failed", // 156
};
