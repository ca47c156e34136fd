#pragma once
// The small file API with which the command layer reads instruction code,
// waveform and image files.  A handle is a caller-owned variable holding an
// open stream or null.  Results: 0 success, otherwise one of the codes below.
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef FILE* rc_file;

enum { FA_READ = 0x01, FA_CREATE_NEW = 0x04 };
enum {
    FR_OK = 0,
    FR_DISK_ERR = 1,
    FR_INVALID_ARGUMENT = 2,
    FR_NOT_OPENED = 4,
    FR_NO_PATH = 6,
    FR_EXISTS = 8,
    FR_NOT_OPEN = 9
};

int f_open(rc_file* handle, const char* path, int mode);
int f_read(rc_file* handle, void* buffer, int length, unsigned* count);
int f_close(rc_file* handle);
long f_size(rc_file* handle);
int f_stat(const char* path, void* info);
int f_lseek(rc_file* handle, long offset, int whence);

#ifdef __cplusplus
}

class rc_fs {};
#endif
