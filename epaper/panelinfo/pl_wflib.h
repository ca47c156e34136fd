#pragma once
// Waveform library sources behind one reader interface, and the panel
// information records.
#include <stdint.h>

#include "rc_fs.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*wflib_write_fn)(void* ctx, const void* data, int size);

typedef struct wflib_reader wflib_reader;
struct wflib_reader {
    // Delivers the library chunk by chunk to write; 0 on success.
    int (*read)(wflib_reader* self, wflib_write_fn write, void* ctx);
    uint32_t size;  // bytes loaded into the controller
    void* source;   // file sources: the rc_file handle; EEPROM: eeprom_wflib_source
    // Releases the source after a load: closes a file source; null for
    // sources that own nothing.
    void (*close)(wflib_reader* self);
};

// File source read in chunks of this size.
enum { WFLIB_FILE_CHUNK = 256 };

int pl_wflib_init_fatfs(wflib_reader* reader, rc_file* handle, const char* path);
// Closes the reader's source when it has one.
void pl_wflib_close(wflib_reader* reader);

struct i2c_bridge;

// An I2C EEPROM: the bridge it hangs on, its 7-bit address and its type
// (index into eeprom_types).
typedef struct eeprom_device {
    struct i2c_bridge* i2c;
    uint8_t i2c_addr;
    uint8_t type;
} eeprom_device;

typedef struct eeprom_type_info {
    uint16_t limit;        // offset + length must stay below it
    uint8_t addressBytes;  // 1: offset bits 0-7; 2: bits 8-15, then 0-7
    uint8_t pageSize;      // not used for reading
} eeprom_type_info;

enum { EEPROM_TYPE_24LC014 = 0, EEPROM_TYPE_24AA256 = 1, EEPROM_TYPE_COUNT = 2 };
extern const eeprom_type_info eeprom_types[EEPROM_TYPE_COUNT];

// Reads length bytes at offset: 0, 117 (outside the device), 118 (address
// write failed) or 119 (read failed).
int eeprom_read(const eeprom_device* eeprom, uint16_t offset, uint16_t length, uint8_t* buffer);

// Display information record (292 bytes; values in host order).
#pragma pack(push, 1)
typedef struct dispinfo_record {
    char magic[4];
    uint8_t version[2];
    char panel_id[64];
    char panel_type[64];
    int32_t vcom;                      // mV
    uint8_t reserved[16];
    uint32_t waveform_full_length;     // bytes after decompression
    uint32_t waveform_lzss_length;     // compressed bytes in the EEPROM
    char waveform_id[64];
    char waveform_target[64];
    uint16_t checksum;
} dispinfo_record;

// The VCOM calibration block of the hardware information.
typedef struct pl_hw_vcom_info {
    int16_t dac_x1;  // DAC value of point 1
    int16_t dac_y1;  // VCOM of point 1, mV
    int16_t dac_x2;
    int16_t dac_y2;
    int32_t vgpos_mv;
    int32_t vgneg_mv;
    int32_t swing_ideal;
} pl_hw_vcom_info;

// Hardware information record (102 bytes; big-endian in the EEPROM, host
// order once read).
typedef struct hwinfo_record {
    uint8_t version;
    pl_hw_vcom_info vcom;
    char board_type[64];
    uint8_t board_ver_maj;
    uint8_t board_ver_min;
    uint8_t vcom_mode;
    uint8_t hv_pmic;      // 0 none, 1 MAX17135, 2 TPS65185
    uint8_t vcom_dac;
    uint8_t vcom_adc;
    uint8_t io_config;
    uint8_t i2c_mode;     // 0 none, 1 host, 2 display, 3 S1D13524, 4 SC18IS6XX
    uint8_t temp_sensor;  // 0 none, 1 LM75
    uint8_t frame_buffer;
    uint8_t epdc_ref;     // 0 none, 1 S1D13524, 2 S1D13541
    int16_t adc_scale_1;
    int16_t adc_scale_2;
    uint16_t crc;
} hwinfo_record;
#pragma pack(pop)

enum { DISPINFO_SIZE = 292, HWINFO_SIZE = 102, HWINFO_CRC_SPAN = 100, HWINFO_VERSION = 1 };
enum { HV_PMIC_NONE = 0, HV_PMIC_MAX17135 = 1, HV_PMIC_TPS65185 = 2 };

// EEPROM waveform source: the LZSS stream follows the display information
// and is followed by its CRC-16.
typedef struct eeprom_wflib_source {
    const eeprom_device* eeprom;
    const dispinfo_record* dispinfo;
    uint16_t offset;
} eeprom_wflib_source;

// 0, 2 or 117 when the stream and its CRC do not fit in the EEPROM.
int pl_wflib_init_eeprom(wflib_reader* reader, eeprom_wflib_source* source, const eeprom_device* eeprom,
                         const dispinfo_record* dispinfo);

int pl_dispinfo_init_fatfs(dispinfo_record* record, int vcom);
void pl_dispinfo_log(const dispinfo_record* record);
int probe_dispinfo(dispinfo_record* record, wflib_reader* reader, rc_file* handle, const char* path, int vcom);

int pl_hwinfo_init(hwinfo_record* record, const eeprom_device* eeprom);
void pl_hwinfo_log(const hwinfo_record* record);
const char* pl_hwinfo_hvPmic(int value);
const char* pl_hwinfo_i2cMode(int value);
const char* pl_hwinfo_tempSensor(int value);
const char* pl_hwinfo_epdcRef(int value);

#ifdef __cplusplus
}
#endif
