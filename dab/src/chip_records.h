#pragma once
// Decoded replies of the receiver's commands.  Pointers point into the
// reply buffer (chip_buffers.h) and stay valid until the next reply read.
#include <cstdint>

// Status bytes; each flag holds its masked bits (non-zero = set).
struct _status_bits {
    uint8_t CTS;          // STATUS0 bit 7: ready for a command
    uint8_t ERR_CMD;      // STATUS0 bit 6: the last command was refused
    uint8_t DACQINT;      // STATUS0 bit 5
    uint8_t DSRVINT;      // STATUS0 bit 4: digital service data waiting
    uint8_t STCINT;       // STATUS0 bit 0: tune complete
    uint8_t DEVNTINT;     // STATUS1 bit 5
    uint8_t PUP_STATE;    // STATUS3 bits 7..6
    uint8_t ERRORS;       // STATUS3 bits 4..0
};

struct _get_power_up_args__data {
    uint8_t CTSIEN;       // 0/1
    uint8_t CLK_MODE;     // 2 bits
    uint8_t TR_SIZE;      // 4 bits
    uint8_t IBIAS;        // 7 bits
    uint32_t XTAL_FREQ;   // Hz
    uint8_t CTUN;         // 6 bits
    uint8_t IBIAS_RUN;    // 7 bits
};

struct _get_part_info__data {
    uint8_t CHIPREV;
    uint8_t ROMID;
    uint16_t PART;
};

struct _get_sys_state__data {
    uint8_t IMAGE;
};

struct _get_func_info__data {
    uint8_t VERSION_MAJOR;
    uint8_t VERSION_MINOR;
    uint8_t VERSION_BUILD;
    uint8_t NOSVN;        // [7] bit 7
    uint8_t LOCATION;     // [7] bits 5..4
    uint8_t MIXEDREV;     // [7] bit 1
    uint8_t LOCALMOD;     // [7] bit 0
    uint32_t SVNID;
};

// One window of the digital service list.
struct _get_digital_service_list__data {
    uint16_t size;         // whole list, bytes
    uint16_t readPosition;
    uint32_t offset;       // list byte at data[0]
    uint16_t sizeRead;     // list bytes available at data
    const uint8_t* data;
};

// GET_DIGITAL_SERVICE_DATA; payload points into the reply buffer.
struct _get_digital_service_data__data {
    uint8_t DSRVOVFLINT;   // overflow
    uint8_t DSRVPCKTINT;   // packet
    uint8_t DSCTY;
    uint8_t BUFF_COUNT;
    uint8_t SRV_STATE;
    uint8_t DATA_SRC;
    uint32_t SERVICE_ID;
    uint32_t COMPONENT_ID;
    uint16_t BYTE_COUNT;
    uint16_t SEG_NUM;
    uint16_t NUM_SEGS;
    uint16_t UATYPE;
    const uint8_t* payload;
};

struct _dab_get_event_status__data {
    uint8_t RECFGINT;      // [4] bit 7: reconfiguration
    uint8_t RECFGWRNINT;   // [4] bit 6: reconfiguration warning
    uint8_t ANNOINT;       // [4] bit 3
    uint8_t SVRLISTINT;    // [4] bit 0: new service list
    uint8_t SVRLIST;       // [5] bit 0: service list available
    uint16_t SVRLIST_VER;
};

struct _dab_get_ensemble_info__data {
    uint16_t EID;
    const uint8_t* label;  // 16 characters, no terminator
    uint8_t labelLength;
};

struct _dab_get_service_linking_info__data {
    uint8_t flags;         // [4]
    uint16_t size;         // bytes of link elements
    const uint8_t* elements;
};

struct _dab_get_freq_list__data {
    uint8_t count;
    const uint8_t* frequencies;  // count little-endian u32 (kHz); null when unread
};

struct _dab_get_freq_info__data {
    uint32_t count;
    const uint8_t* entries;      // count entries of 12 bytes
};

constexpr unsigned kMaxUserApplications = 16;

struct _dab_ua_entry {
    uint16_t type;
    uint8_t dataLength;          // 0..31
    uint8_t data[31];
};

// DAB_GET_COMPONENT_INFO, cleared before every decode.
struct _dab_get_component_info__data {
    uint8_t GLOBAL_ID;
    uint8_t CHARSET;
    uint8_t LANGUAGE;
    const uint8_t* label;        // 16 characters, no terminator
    uint8_t labelLength;
    uint16_t CHAR_ABBREV;        // bit n: label character n belongs to the short label
    uint8_t NUM_ENTRIES;         // entries decoded below
    _dab_ua_entry entries[kMaxUserApplications];
};

struct _dab_get_time__data {
    uint16_t YEAR;
    uint8_t MONTH;
    uint8_t DAYS;
    uint8_t HOURS;
    uint8_t MINUTES;
    uint8_t SECONDS;
};

struct _dab_get_audio_info__data {
    uint16_t AUDIO_BIT_RATE;
    uint16_t AUDIO_SAMPLE_RATE;
    uint8_t AUDIO_MODE;          // [8] bits 1..0
    uint8_t AUDIO_SBR;           // [8] bit 3
    uint8_t AUDIO_PS;            // [8] bit 2
};

struct _dab_test_get_ber_info__data {
    uint32_t ERR_BITS;
    uint32_t TOTAL_BITS;
};
