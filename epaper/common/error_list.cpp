// The process-wide error list: codes of everything that failed during one
// operation, innermost failure first.
#include <mutex>

#include "epdc_common.h"
#include "error_texts.h"

namespace {
std::mutex listLock;
unsigned short slots[EPDC_ERROR_SLOTS];
unsigned short used;
} // namespace

extern "C" {

int epdc_addError(int code) {
    unsigned short stored = static_cast<unsigned short>(code);
    if (code == 0 || stored == 0) return code;
    std::lock_guard<std::mutex> l(listLock);
    if (used < EPDC_ERROR_SLOTS) slots[used++] = stored;
    return code;
}

unsigned short epdc_err_errorCount(void) {
    std::lock_guard<std::mutex> l(listLock);
    return used;
}

void epdc_err_clearErrorList(void) {
    std::lock_guard<std::mutex> l(listLock);
    for (unsigned short& s : slots) s = 0;
    used = 0;
}

const char* epdc_err_getError(unsigned index, unsigned short* code) {
    unsigned short value;
    {
        std::lock_guard<std::mutex> l(listLock);
        if (index >= used) return nullptr;
        value = slots[index];
    }
    if (code) *code = value;
    return epdc_errorDescription(value);
}

const char* epdc_errorDescription(int code) {
    if (code < 0 || code >= EPDC_ERROR_TEXTS) return "unknown error";
    return epdc_errorTexts[code];
}

} // extern "C"
