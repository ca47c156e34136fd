#pragma once
// The controller as the customer device interface sees it: the callback
// table and the interface's own calls, over an in-memory set of files,
// settings and a record of what was asked.  One at a time.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/system_state.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "pcdi/pcdi_calls.h"

struct FakePcdiController {
    FakePcdiController();
    ~FakePcdiController();

    tstPkGeneralMethods table;
    tPcdiCalls calls;

    // The interface reads its settings once at the start of every pass.
    std::atomic<int> settingsReads{0};

    // Everything below is guarded by lock.
    std::mutex lock;
    std::map<std::string, std::string> workFiles, systemFiles;
    std::vector<std::string> unreadable;  // present, but reading fails
    std::map<std::string, tImageInfo> imageInfo;
    tPcdiParam pcdi;
    tSystemState systemState;
    tHwConfig hw;
    std::string deviceName = "stop 7";
    bool optionFlags[CFG_BOOL_COUNT] = {};
    std::vector<std::string> events;   // "code:arg,arg"
    std::vector<std::string> journal;
    std::vector<std::string> saves;    // saveConfig reasons
    std::vector<std::string> logLines;
    std::vector<std::string> includes; // "ref:part@x,y"
    std::vector<std::string> times;    // setTime calls
    std::vector<std::string> ttsRemoved;  // "image:1" for the VHCM image's text
    bool telegramTakes = false;        // the JSON telegram handler answers
    std::vector<std::string> telegrams;

    bool logged(const std::string& part);
    // Lines from the first one containing part on (empty when none does).
    std::vector<std::string> logFrom(const std::string& part);
    std::vector<std::string> logCopy();
};
