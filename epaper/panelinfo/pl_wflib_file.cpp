// Waveform library read from a file in fixed chunks.
#include "epdc_common.h"
#include "pl_wflib.h"

namespace {

// Seeks back to the start before every read, so repeated loads send the file from its first byte.
// size bytes go out in 256-byte chunks: 600 bytes become 256, 256 and 88. A short read is an
// error, and a failing write returns -1.
int readFile(wflib_reader* self, wflib_write_fn write, void* ctx) {
    auto* handle = static_cast<rc_file*>(self->source);
    if (!handle || !write) return EPDC_ERR_INVALID_PARAMETER;
    if (f_lseek(handle, 0, SEEK_SET) != FR_OK) return EPDC_ERR_SEEK_FILE;
    uint8_t chunk[WFLIB_FILE_CHUNK];
    uint32_t remaining = self->size;
    while (remaining > 0) {
        unsigned n = remaining < unsigned(WFLIB_FILE_CHUNK) ? remaining : unsigned(WFLIB_FILE_CHUNK);
        unsigned count = 0;
        if (f_read(handle, chunk, int(n), &count) != FR_OK || count != n) return EPDC_ERR_READ_FILE;
        remaining -= n;
        if (write(ctx, chunk, int(n)) != 0) return -1;
    }
    return 0;
}

void closeFile(wflib_reader* self) { f_close(static_cast<rc_file*>(self->source)); }

} // namespace

extern "C" {

// Opens the file and keeps the handle open in source until pl_wflib_close; a size of zero or less
// becomes 0, so read then sends nothing.
int pl_wflib_init_fatfs(wflib_reader* reader, rc_file* handle, const char* path) {
    if (!reader || !handle) return EPDC_ERR_INVALID_PARAMETER;
    if (f_open(handle, path, FA_READ) != FR_OK) return EPDC_ERR_OPEN_WFLIB;
    long size = f_size(handle);
    reader->read = readFile;
    reader->size = size > 0 ? uint32_t(size) : 0;
    reader->source = handle;
    reader->close = closeFile;
    return 0;
}

// Does nothing for a null reader or a source without a close function, such as the EEPROM source.
void pl_wflib_close(wflib_reader* reader) {
    if (reader && reader->close) reader->close(reader);
}

} // extern "C"
