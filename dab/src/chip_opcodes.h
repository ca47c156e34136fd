#pragma once
// Opcodes of the receiver's host interface that the library sends.
#include <cstdint>


enum : uint8_t {
    OP_POWER_UP = 0x01,
    OP_HOST_LOAD = 0x04,
    OP_FLASH_LOAD = 0x05,  // also the flash write, property and erase sub-commands
    OP_LOAD_INIT = 0x06,
    OP_BOOT = 0x07,
    OP_GET_PART_INFO = 0x08,
    OP_GET_SYS_STATE = 0x09,
    OP_GET_POWER_UP_ARGS = 0x0A,
    OP_READ_OFFSET = 0x10,
    OP_GET_FUNC_INFO = 0x12,
    OP_SET_PROPERTY = 0x13,
    OP_GET_PROPERTY = 0x14,
    OP_READ_STORAGE = 0x16,
    OP_GET_DIGITAL_SERVICE_LIST = 0x80,
    OP_START_DIGITAL_SERVICE = 0x81,
    OP_STOP_DIGITAL_SERVICE = 0x82,
    OP_GET_DIGITAL_SERVICE_DATA = 0x84,
    OP_DAB_TUNE_FREQ = 0xB0,
    OP_DAB_DIGRAD_STATUS = 0xB2,
    OP_DAB_GET_EVENT_STATUS = 0xB3,
    OP_DAB_GET_ENSEMBLE_INFO = 0xB4,
    OP_DAB_GET_SERVICE_LINKING_INFO = 0xB7,
    OP_DAB_SET_FREQ_LIST = 0xB8,
    OP_DAB_GET_FREQ_LIST = 0xB9,
    OP_DAB_GET_COMPONENT_INFO = 0xBB,
    OP_DAB_GET_TIME = 0xBC,
    OP_DAB_GET_AUDIO_INFO = 0xBD,
    OP_DAB_GET_FREQ_INFO = 0xBF,
    OP_TEST_GET_RSSI = 0xE5,
    OP_DAB_TEST_GET_BER_INFO = 0xE8,
};

// Flash sub-commands of OP_FLASH_LOAD (second byte, and the key bytes after it).
enum : uint8_t {
    FLASH_SUB_SET_PROPERTY = 0x10,
    FLASH_SUB_GET_PROPERTY = 0x11,
    FLASH_SUB_WRITE = 0xF0,
    FLASH_SUB_ERASE = 0xFF,
};
