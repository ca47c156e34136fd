#include "core/pk_log.h"

#include <cstdio>
#include <shared_mutex>

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "kt/tTime.h"

namespace {

// Guards the instance pointer: lines of any thread run under the shared
// side, the destructor takes the exclusive side to retire the instance.
std::shared_mutex instanceMutex;
pk_log* pThis = nullptr;

tString timeStamp(int64_t seconds) {
    // The C library's ctime layout, such as "Sat Dec 12 10:51:05 2026".
    return tTime(seconds).format("%a %b %e %H:%M:%S %Y");
}

} // namespace

pk_log::pk_log(tString logDirectory, tString (*currentImage)(), tstPkGeneralMethods* methods)
    : files_(logDirectory), currentImage_(currentImage), methods_(methods) {
    dfi_ovra_log_init(&pk_log::log);
    std::unique_lock<std::shared_mutex> l(instanceMutex);
    pThis = this;
}

pk_log::~pk_log() {
    // The sink stays installed and drops lines from now on.
    std::unique_lock<std::shared_mutex> l(instanceMutex);
    if (pThis == this) pThis = nullptr;
}

void pk_log::log(const char* format, va_list args) {
    // A line logged from inside the log itself (a base-layer diagnostic
    // routed back here) would take the locks a second time: it is dropped.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    {
        std::shared_lock<std::shared_mutex> l(instanceMutex);
        if (pThis) pThis->log_(format, args);
    }
    inside = false;
}

void pk_log::log_(const char* format, va_list args) {
    const int64_t now = tTime::nowUncritical();
    char message[MESSAGE_BUFFER];
    // A longer message is cut at the buffer's end.
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    tString line = timeStamp(now) + " - " + message + "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);

    // The console highlight some messages carry stays out of the files.
    line.replace("\x1b[30;43m", "");
    line.replace("\x1b[0m", "");

    {
        tLockGuard guard(fileLock_, "log_");
        if (config_.sysLog) {
            currentTextFile_ = files_.getLogFile(tLogFiles::TEXT, currentTextFile_, config_.fileSize,
                                                 config_.fileCount);
            tFile file(tFile::APPEND, currentTextFile_.c_str());
            file.add(line);
        }
    }
    addToWebLog(line, now);
}

void pk_log::addToWebLog(const tString& line, int64_t now) {
    tLockGuard guard(webLogLock_, "log_");
    if (now >= webLogTrigger_ + WEB_LOG_ARMED_S) return;
    if (webLog_.size() > WEB_LOG_LIMIT) webLog_.clear();
    webLog_ += webLogText(line);
}

tString pk_log::webLogText(const tString& line) {
    tString text = line;
    text.replace("\r\n", "__nl__");
    text.replace("\r", "__nl__");
    text.replace("\n", "__nl__");
    tString out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\xc2\xb4"; break;  // the console shows quotes as an acute accent
        default:
            if (c < 0x20 || c == 0x7f)
                out += ' ';
            else
                out += char(c);
        }
    }
    return out;
}

void pk_log::updateLogConfig(const tLogConfig& config) {
    tLockGuard guard(fileLock_, "updateLogConfig");
    config_ = config;
}

tString pk_log::getWebLog() {
    std::shared_lock<std::shared_mutex> l(instanceMutex);
    if (!pThis) return tString();
    tString text;
    {
        tLockGuard guard(pThis->webLogLock_, "getWebLog");
        text.swap(pThis->webLog_);
    }
    pThis->triggerWebLog();
    return text;
}

void pk_log::triggerWebLog() {
    tLockGuard guard(webLogLock_, "triggerWebLog");
    webLogTrigger_ = tTime::nowUncritical();
}
