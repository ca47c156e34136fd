#pragma once
// The log component: stamps every line of dfi_ovra_log, prints it, appends
// it to the rotating "app_log_" files of the work directory and, for a
// while after each look of the web console, collects it for the console.
// It also writes the periodic measurement record as one JSON line into the
// "log_" files.  One instance, owned by the controller.
#include <cstdarg>
#include <cstdint>

#include "core/cfg_structs.h"
#include "core/log_files.h"
#include "core/log_sample.h"
#include "core/system_state.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class pk_log {
public:
    static constexpr size_t MESSAGE_BUFFER = 1024;    // one formatted message, with its terminator
    static constexpr size_t WEB_LOG_LIMIT = 768;      // characters collected before the console text restarts
    static constexpr int64_t WEB_LOG_ARMED_S = 20;    // seconds of collecting after a look

    // currentImage and methods are borrowed for the object's life (either
    // may be null).
    pk_log(tString logDirectory, tString (*currentImage)(), tstPkGeneralMethods* methods);
    ~pk_log();
    pk_log(const pk_log&) = delete;
    pk_log& operator=(const pk_log&) = delete;

    // The sink of dfi_ovra_log; drops the line when no instance exists.
    static void log(const char* format, va_list args);
    void log_(const char* format, va_list args);

    void updateLogConfig(const tLogConfig& config);
    // Appends one measurement record; a null sample writes nothing.  Runs
    // on the controller thread only.
    void logEvent(const tstOvraLog* sample);

    // The collected console text, emptied; arms the collection again.
    static tString getWebLog();
    void triggerWebLog();

    // The console form of one line: line ends become "__nl__", double quotes
    // an acute accent and control characters blanks.  The page shows it as
    // text and the JSON answer escapes it, so markup characters stay.
    static tString webLogText(const tString& line);

private:
    // The measurement record as compact JSON text, keys in their fixed order.
    tString measurementJson(const tstOvraLog& sample);
    void addToWebLog(const tString& line, int64_t now);

    tCriticalSection webLogLock_{"log"};
    tString webLog_;
    int64_t webLogTrigger_ = 0;

    tCriticalSection fileLock_;
    tLogConfig config_;
    tString currentTextFile_;

    tString currentMeasurementFile_;  // controller thread only

    tLogFiles files_;
    tString (*currentImage_)();
    tstPkGeneralMethods* methods_;
};
