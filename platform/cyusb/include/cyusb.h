#pragma once
// Our declarations of the calls of the Cypress USB-serial bridge library that
// the DAB receiver uses: library set-up, the device list, opening one
// interface and full-duplex SPI transfers.  Every status other than
// CY_SUCCESS is a failure.  Devices are the machine's bridges, or the
// simulated ones (cyusb_sim.h) while the process runs on the simulated board.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* CY_HANDLE;

typedef enum {
    CY_SUCCESS = 0,
    CY_ERROR_NOT_INITIALISED = 1,
    CY_ERROR_NO_DEVICE = 2,
    CY_ERROR_INVALID_PARAMETER = 3,
    CY_ERROR_OPEN_FAILED = 4,
    CY_ERROR_IO = 5,
    CY_ERROR_INVALID_HANDLE = 6,
    CY_ERROR_TIMEOUT = 7
} CY_RETURN_STATUS;

// What an interface of a bridge is configured as.
typedef enum {
    CY_TYPE_DISABLED = 0,
    CY_TYPE_UART = 1,
    CY_TYPE_SPI = 2,
    CY_TYPE_I2C = 3,
    CY_TYPE_JTAG = 4,
    CY_TYPE_MFG = 5
} CY_DEVICE_TYPE;

enum { CY_MAX_INTERFACES = 5, CY_TEXT_SIZE = 64 };

typedef struct {
    uint16_t vid;
    uint16_t pid;
} CY_VID_PID;

typedef struct {
    CY_VID_PID vidPid;
    uint8_t numInterfaces;
    char manufacturerName[CY_TEXT_SIZE];  // texts always end with a zero byte
    char productName[CY_TEXT_SIZE];
    char serialNum[CY_TEXT_SIZE];
    uint8_t deviceClass[CY_MAX_INTERFACES];  // USB class of each interface
    uint8_t deviceType[CY_MAX_INTERFACES];   // CY_DEVICE_TYPE of each interface
} CY_DEVICE_INFO;

// A buffer of one transfer: length bytes at buffer; transferCount tells how
// many moved.
typedef struct {
    uint8_t* buffer;
    uint32_t length;
    uint32_t transferCount;
} CY_DATA_BUFFER;

CY_RETURN_STATUS CyLibraryInit(void);
CY_RETURN_STATUS CyLibraryExit(void);
// Takes a fresh list of the bridges; device numbers index that list.
CY_RETURN_STATUS CyGetListofDevices(uint8_t* numDevices);
CY_RETURN_STATUS CyGetDeviceInfo(uint8_t deviceNumber, CY_DEVICE_INFO* info);
CY_RETURN_STATUS CyOpen(uint8_t deviceNumber, uint8_t interfaceNum, CY_HANDLE* handle);
CY_RETURN_STATUS CyClose(CY_HANDLE handle);
// One SPI transaction (slave select held for its whole length, the longer of
// the two buffers): the write buffer's bytes go out (zeros when there is none
// or it is shorter), the bytes coming back fill the read buffer, when given.
CY_RETURN_STATUS CySpiReadWrite(CY_HANDLE handle, CY_DATA_BUFFER* readBuffer, CY_DATA_BUFFER* writeBuffer,
                                uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif
