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

#ifdef __cplusplus
}
#endif
