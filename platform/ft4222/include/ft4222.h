#pragma once
// Our declarations of the calls of the FT4222H USB bridge library that the
// e-paper transports use.  Every status other than FT_OK is a failure.
// The calls reach the FT4222H bridges on the machine's USB, or the simulated
// bridges (ft4222_sim.h) while the process runs on the simulated board.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* FT_HANDLE;
typedef uint32_t FT_STATUS;
typedef uint32_t FT4222_STATUS;

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18
};

// Device type of an FT4222H interface in the device list.
enum { FT_DEVICE_4222H_0 = 10 };

// FT_OpenEx: open by location id.
enum { FT_OPEN_BY_LOCATION = 4 };

// One entry of the device list.
typedef struct {
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;
    uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
} FT_DEVICE_LIST_INFO_NODE;

// System clocks of FT4222_SetClock.
enum { SYS_CLK_60 = 0, SYS_CLK_24 = 1, SYS_CLK_48 = 2, SYS_CLK_80 = 3 };

// SPI master settings.
enum { SPI_IO_SINGLE = 1, SPI_IO_DUAL = 2, SPI_IO_QUAD = 4 };
enum {
    CLK_DIV_2 = 1, CLK_DIV_4 = 2, CLK_DIV_8 = 3, CLK_DIV_16 = 4, CLK_DIV_32 = 5,
    CLK_DIV_64 = 6, CLK_DIV_128 = 7, CLK_DIV_256 = 8, CLK_DIV_512 = 9
};
enum { CLK_IDLE_LOW = 0, CLK_IDLE_HIGH = 1 };
enum { CLK_LEADING = 0, CLK_TRAILING = 1 };
enum { DS_4MA = 0, DS_8MA = 1, DS_12MA = 2, DS_16MA = 3 };

// GPIO directions of FT4222_GPIO_Init, one per pin 0..3.
enum { GPIO_OUTPUT = 0, GPIO_INPUT = 1 };

FT_STATUS FT_CreateDeviceInfoList(uint32_t* count);
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, uint32_t* count);
FT_STATUS FT_OpenEx(void* arg, uint32_t flags, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);

FT4222_STATUS FT4222_SetClock(FT_HANDLE handle, int clk);
FT4222_STATUS FT4222_SetSuspendOut(FT_HANDLE handle, int enable);
FT4222_STATUS FT4222_SetWakeUpInterrupt(FT_HANDLE handle, int enable);
FT4222_STATUS FT4222_SPIMaster_Init(FT_HANDLE handle, int ioLine, int clockDiv, int cpol, int cpha,
                                    uint8_t ssoMap);
FT4222_STATUS FT4222_SPI_SetDrivingStrength(FT_HANDLE handle, int clkStrength, int ioStrength,
                                            int ssoStrength);
FT4222_STATUS FT4222_SPIMaster_SingleRead(FT_HANDLE handle, uint8_t* buffer, uint16_t size,
                                          uint16_t* transferred, int isEndTransaction);
FT4222_STATUS FT4222_SPIMaster_SingleWrite(FT_HANDLE handle, uint8_t* buffer, uint16_t size,
                                           uint16_t* transferred, int isEndTransaction);
FT4222_STATUS FT4222_GPIO_Init(FT_HANDLE handle, const int direction[4]);
FT4222_STATUS FT4222_GPIO_Read(FT_HANDLE handle, int port, int* value);
FT4222_STATUS FT4222_GPIO_Write(FT_HANDLE handle, int port, int value);

#ifdef __cplusplus
}
#endif
