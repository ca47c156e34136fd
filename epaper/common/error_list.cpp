// The error list: codes of everything that failed during one operation,
// innermost failure first.  Each thread has its own, so the failures of a
// register query on one thread never show in the summary of a display update
// running on another.
#include "epdc_common.h"
#include "error_texts.h"

namespace {
thread_local unsigned short slots[EPDC_ERROR_SLOTS];
thread_local unsigned short used;
} // namespace

extern "C" {

int epdc_addError(int code) {
    unsigned short stored = static_cast<unsigned short>(code);
    if (code == 0 || stored == 0) return code;
    if (used < EPDC_ERROR_SLOTS) slots[used++] = stored;
    return code;
}

unsigned short epdc_err_errorCount(void) { return used; }

void epdc_err_clearErrorList(void) {
    for (unsigned short& s : slots) s = 0;
    used = 0;
}

const char* epdc_err_getError(unsigned index, unsigned short* code) {
    if (index >= used) return nullptr;
    const unsigned short value = slots[index];
    if (code) *code = value;
    return epdc_errorDescription(value);
}

const char* epdc_errorDescription(int code) {
    if (code < 0 || code >= EPDC_ERROR_TEXTS) return "unknown error";
    return epdc_errorTexts[code];
}

} // extern "C"
