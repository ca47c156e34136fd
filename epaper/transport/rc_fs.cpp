/*
 * Implements the handle-based file calls over C stdio. f_open puts a FILE pointer into a variable
 * the caller owns. f_read, f_size and f_lseek work through that handle, and f_close closes it and
 * sets it back to null. f_size returns a byte count, with 0 meaning failure; the other calls
 * return the result codes.
 */
#include "rc_fs.h"

#include <sys/stat.h>

extern "C" {

int f_open(rc_file* handle, const char* path, int mode) {
    if (!handle) return FR_INVALID_ARGUMENT;
    *handle = nullptr;
    if (!path) return FR_NO_PATH;
    struct stat st;
    if ((mode & FA_CREATE_NEW) && stat(path, &st) == 0) return FR_EXISTS;
    const char* stdioMode = (mode & FA_READ) ? "rb" : "b";
    FILE* f = fopen(path, stdioMode);
    if (!f) return FR_NOT_OPENED;
    *handle = f;
    return FR_OK;
}

int f_read(rc_file* handle, void* buffer, int length, unsigned* count) {
    if (!handle || !buffer) return FR_INVALID_ARGUMENT;
    if (!*handle) return FR_NOT_OPEN;
    // A zero or negative length reads nothing and reports 0. A short read at end of file still
    // returns FR_OK, with the smaller count in count.
    size_t n = length > 0 ? fread(buffer, 1, static_cast<size_t>(length), *handle) : 0;
    if (count) *count = static_cast<unsigned>(n);
    return FR_OK;
}

int f_close(rc_file* handle) {
    if (!handle) return FR_INVALID_ARGUMENT;
    if (*handle) fclose(*handle);
    *handle = nullptr;
    return FR_OK;
}

long f_size(rc_file* handle) {
    if (!handle || !*handle) return 0;
    // The size is found by seeking to the end and then back, so the caller's position is kept: at
    // offset 100 of a 4000-byte file it returns 4000 and leaves the position at 100.
    long pos = ftell(*handle);
    if (pos < 0 || fseek(*handle, 0, SEEK_END) != 0) return 0;
    long size = ftell(*handle);
    fseek(*handle, pos, SEEK_SET);
    return size < 0 ? 0 : size;
}

int f_stat(const char* path, void* info) {
    struct stat st;
    if (path && info && stat(path, &st) == 0) return FR_OK;
    return FR_NO_PATH;
}

int f_lseek(rc_file* handle, long offset, int whence) {
    if (!handle || !*handle) return FR_NOT_OPEN;
    return fseek(*handle, offset, whence) == 0 ? FR_OK : FR_DISK_ERR;
}

} // extern "C"
