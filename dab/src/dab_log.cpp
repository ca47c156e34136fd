/*
 * Implements the process-wide log: constructing a dab_log makes it current through an atomic
 * pointer. print reads that pointer, drops messages above that object's level and hands the rest
 * to log, which prefixes the level name and passes the line to the callback. The return-code
 * names, the error reporter built on print and a hex dumper that writes straight to standard
 * output live here too.
 */
#include "dab_log.h"

#include <cstdio>
#include <string>

std::atomic<dab_log*> dab_log::pThis{nullptr};

dab_log::dab_log(Callback callback) : callback_(callback) { pThis = this; }

dab_log::~dab_log() {
    dab_log* self = this;
    // Clears the pointer only while this object is still current, so destroying an older log
    // leaves a newer one in place.
    pThis.compare_exchange_strong(self, nullptr);
}

// For example 9 becomes 7 and -2 becomes 0.
void dab_log::setLevel(int level) { level_ = level < LOG_ALWAYS ? LOG_ALWAYS : level > LOG_MAX ? LOG_MAX : level; }

void dab_log::print(teLogLevel level, const char* format, ...) {
    dab_log* current = pThis;
    // Level 0 messages pass any setting, since the stored level never drops below 0.
    if (!current || !format || level > current->level_) return;
    va_list args;
    va_start(args, format);
    current->log(level, format, args);
    va_end(args);
}

void dab_log::log(teLogLevel level, const char* format, va_list args) {
    char message[4096];
    // Messages longer than 4095 characters are cut; formatting happens even when no callback is
    // set.
    vsnprintf(message, sizeof message, format ? format : "", args);
    if (!callback_) return;
    tString line(logName(level));
    line += " : ";
    line += message;
    callback_(line);
}

const char* dab_log::logName(teLogLevel level) {
    switch (level) {
    case LOG_ALWAYS: return "    ";
    case LOG_ERR: return "ERR ";
    case LOG_WARN: return "WARN";
    case LOG_INFO: return "INFO";
    case LOG_TEST: return "TEST";
    case LOG_DBG0: return "DBG0";
    case LOG_DBG1: return "DBG1";
    case LOG_MAX: return "MAX ";
    }
    return "inv.";
}

const char* cpcRetCodeDescription(RETURN_CODE code) {
    switch (code) {
    case SUCCESS: return "SUCCESS";
    case HAL_ERROR: return "HAL_ERROR";
    case INVALID_INPUT: return "INVALID_INPUT";
    case BAD_FREQ: return "BAD_FREQ";
    case INVALID_MODE: return "INVALID_MODE";
    case ERROR: return "ERROR";
    case FILE_ERROR: return "FILE_ERROR";
    case DIR_ERROR: return "DIR_ERROR";
    case TIMEOUT: return "TIMEOUT";
    case COMMAND_ERROR: return "COMMAND_ERROR";
    case UNSUPPORTED_FUNCTION: return "UNSUPPORTED_FUNCTION";
    }
    return "unknown";
}

void PrintRETURN_CODE(RETURN_CODE code, const char* format, ...) {
    char text[512] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    const char* name = cpcRetCodeDescription(code);
    std::string report(text);
    // No separator is added: the text "tune failed: " with an unnamed code 42 gives "tune failed:
    // 42".
    report += std::string(name) == "unknown" ? std::to_string(int(code)) : name;
    dab_log::print(dab_log::LOG_ERR, "%s", report.c_str());
}

void hexDump(const char* title, const void* data, int length) {
    if (title) printf("%s:\r\n", title);
    // Null data with a positive length is shown as empty.
    if (!data && length > 0) length = 0;  // nothing to show
    if (length == 0) {
        printf("  ZERO LENGTH\r\n");
        return;
    }
    if (length < 0) {
        printf("  NEGATIVE LENGTH: %d\r\n", length);
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    char text[17];
    int i = 0;
    for (; i < length; ++i) {
        if (i % 16 == 0) {
            // Each new row first prints the previous row's character column.
            if (i) printf("  %s\r\n", text);
            printf("  %04x ", i);
        }
        printf(" %02x", bytes[i]);
        unsigned char c = bytes[i];
        text[i % 16] = (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
        text[i % 16 + 1] = 0;
    }
    // Pads a short last row with three spaces per missing byte so its text lines up; 20 bytes
    // leave 4 on the last row and 12 pads.
    for (; i % 16 != 0; ++i) printf("   ");
    printf("  %s\r\n", text);
    fflush(stdout);
}

void hexDump__(const char* title, const void* data, int length) { hexDump(title, data, length); }
