#pragma once
// The requests of the customer system: one JSON object in, at most one
// response out.  The envelope ("action", "type" "response", "id", the
// identification and processing time) and the error codes are the same for
// every request; actions this interface does not know go to the
// controller's JSON telegrams as coming from the customer system, which
// runs only those that source may run.
//
// Runs on the interface's own thread and keeps nothing between requests.
#include <cstdint>
#include <functional>

#include "core/tParam.h"
#include "json/tJson.h"
#include "kt/tString.h"
#include "pcdi/pcdi_calls.h"

class tBlob;
struct tstPkGeneralMethods;

class tPcdiRequests {
public:
    static constexpr const char* kVersion = "1.21";
    // Codes above the last one written into a response are logged only.
    static constexpr int kLastWrittenCode = 12;
    static constexpr int kUndefinedAction = 14;

    // What the link around the requests provides; every member may be empty.
    struct Link {
        std::function<bool()> countdownRunning;       // the countdown to the default image runs
        std::function<void()> restartFallbackTimer;   // an image arrived
        std::function<void(const tJson&)> keepAliveAnswer;
        std::function<void(const tString&, const tBlob&)> keepIncomingCopy;  // name, content
    };

    // table is the controller's (not null), valid while this object lives.
    tPcdiRequests(const tstPkGeneralMethods* table, const tPcdiCalls& calls, Link link);

    // Handles one received object with the settings as they are now.  True
    // when response is to be sent; code is the one for the log line.
    bool handle(const tJson& request, const tPcdiParam& settings, tJson& response, int& code);

    // The "state" content ("mobile", "state", "gyro"), also sent unasked.
    void addState(tJson& out, const tPcdiParam& settings);

private:
    static bool isOwnAction(const tString& action);
    int dispatch(const tString& action, const tJson& request, const tPcdiParam& settings, tJson& response);
    int sendFile(const tString& action, const tJson& request, const tPcdiParam& settings);
    int showImage(const tJson& request, const tPcdiParam& settings);
    int imagePresent(const tJson& request, tJson& response);
    int getFile(const tJson& request, tJson& response);
    int removeImage(const tJson& request);
    int setSystemTime(const tJson& request);
    int version(tJson& response);
    void parameterDescription(tJson& response, const tPcdiParam& settings, bool valuesOnly);
    int changeParameter(const tJson& request, tJson& response);
    int telegram(const tString& action, const tJson& request, tJson& response);
    // Shows the image (device event) when the realtime rules allow it.
    int showWhenRealtime(const tString& image, const tPcdiParam& settings, const tStringList& eventArgs,
                         bool doNotShow);
    bool showRealtimeImage(const tString& name, const tPcdiParam& settings);
    // A name the request may use as a file; logs the refusal.
    bool usableName(const tString& name, bool systemImage, const char* action);
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const tstPkGeneralMethods* table_;
    tPcdiCalls calls_;
    Link link_;
};
