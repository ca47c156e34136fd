// Display information record of a panel: made from defaults when the
// waveform library comes from a file.
#include <cstring>

#include "log_time.h"
#include "pl_wflib.h"

namespace {
// A text field that may fill its whole array without a terminator.
void copyField(char* target, size_t targetSize, const char* field, size_t fieldSize) {
    // Counts characters up to the first NUL, stopping at fieldSize or at targetSize - 1, so the
    // copy is always terminated; a 64-byte panel_type with no NUL fills 64 bytes of a 65-byte
    // target.
    size_t n = 0;
    while (n < fieldSize && n + 1 < targetSize && field[n]) ++n;
    memcpy(target, field, n);
    target[n] = 0;
}
} // namespace

extern "C" {

// Fills the record with fixed defaults for a file-based library: magic "PLWF", version 1.0, the
// given VCOM, zero waveform lengths and reserved bytes set to 0xFF; it fails only when record is
// null.
int pl_dispinfo_init_fatfs(dispinfo_record* record, int vcom) {
    if (!record) return EPDC_ERR_INVALID_PARAMETER;
    memcpy(record->magic, "PLWF", 4);
    record->version[0] = 1;
    record->version[1] = 0;
    memset(record->panel_id, 0, sizeof record->panel_id);
    record->vcom = vcom;
    memset(record->reserved, 0xFF, sizeof record->reserved);
    record->waveform_full_length = 0;
    record->waveform_lzss_length = 0;
    memset(record->waveform_id, 0, sizeof record->waveform_id);
    memset(record->waveform_target, 0, sizeof record->waveform_target);
    record->checksum = 0xFFFF;
    return 0;
}

void pl_dispinfo_log(const dispinfo_record* record) {
    if (!record) return;
    // Sized for a 64-byte field plus the terminator that copyField always writes.
    char text[65];
    copyField(text, sizeof text, record->panel_type, sizeof record->panel_type);
    epdc_log("dispinfo : Panel Type: %s", text);
    epdc_log("dispinfo : VCOM: %d", int(record->vcom));
    copyField(text, sizeof text, record->waveform_target, sizeof record->waveform_target);
    epdc_log("dispinfo : Waveform Target: %s", text);
}

// The record is set up before the file is opened, so a failed record never leaves an open file;
// the low-level code goes to epdc_addError and the return names the stage that failed.
int probe_dispinfo(dispinfo_record* record, wflib_reader* reader, rc_file* handle, const char* path, int vcom) {
    int r = pl_dispinfo_init_fatfs(record, vcom);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_DISPINFO_INIT_FATFS;
    }
    r = pl_wflib_init_fatfs(reader, handle, path);
    if (r) {
        epdc_addError(r);
        return EPDC_ERR_WFLIB_INIT_FATFS;
    }
    return 0;
}

} // extern "C"
