#pragma once
// Results of the receiver library's chip operations.

enum RETURN_CODE {
    SUCCESS = 0,
    HAL_ERROR = 1,
    INVALID_INPUT = 2,
    BAD_FREQ = 3,
    INVALID_MODE = 4,
    ERROR = 5,
    FILE_ERROR = 6,
    DIR_ERROR = 7,
    TIMEOUT = 8,
    COMMAND_ERROR = 0x20,
    UNSUPPORTED_FUNCTION = 0x80
};
