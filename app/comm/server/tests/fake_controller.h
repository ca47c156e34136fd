#pragma once
// The controller as the server link sees it: the slots of the table the
// protocol handler and the connection call, answering from one record and
// noting what they were asked to do.  One fake at a time.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/cfg_structs.h"
#include "core/mobile_state.h"
#include "core/system_state.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "protocol/pk_messageConfig.h"
#include "kt/tBlob.h"
#include "server/pk_protocolSlave.h"

struct FakeController {
    FakeController();
    ~FakeController();
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    struct Saved {
        std::string name;
        bool systemImage;
        size_t size;
    };
    struct Shown {
        std::string file;
        uint16_t logicalDisplay;
        bool realtime;
        teUpdateSource source;
    };
    struct Event {
        tePkEvent code;
        tStringList args;
    };

    tstPkGeneralMethods methods;
    // Routes the table's protocol slots to this handler (null: none).
    pk_protocolSlave* slave = nullptr;

    mutable std::mutex lock;  // what the connection's threads touch
    tServerConn server;
    tString workDir = "/work/";
    tStringList images;               // the work directory's listing
    tStringList systemImages;         // the system image directory's listing
    bool fbcReadable = true;
    bool saveSucceeds = true;
    tString presentSha1;              // filePresent's answer ("": no file)
    uint32_t rtFrame = 0;
    std::vector<Saved> saved;
    std::vector<std::string> removed;
    std::vector<Shown> shown;
    std::vector<Event> events;
    std::vector<std::string> journal;
    // How long journalling link 1's connection takes (the connection's
    // event is handled on the socket's thread meanwhile).
    std::atomic<int> connectedJournalMs{0};
    std::vector<std::string> lcdFiles;
    std::vector<std::pair<double, double>> positions;  // longitude, latitude
    std::vector<std::pair<std::string, uint64_t>> imageInfos;
    // Settings the telegrams read and change.
    std::vector<std::string> saveReasons;
    std::vector<std::pair<Event, uint16_t>> delayedEvents;
    tHwConfig hw;
    tMobileConfig mobile;
    tAudio audio;
    tAuxControl aux;
    tUpdateParameter update;
    tFallbackConfig fallback;
    tTimeslots timeslots;
    tPcdiParam pcdi;
    bool sleepOnLowVoltage = true;
    std::map<teCfgValueBool, bool> globalBools;  // every switch set
    tString deviceName = "stop 7";
    float latitude = 48.0f, longitude = 11.0f;
    int selectedSw = -1;
    int selectedLogicalDisplay = -1;
    int selectedRotation = 0;
    std::vector<std::string> spoken;

    std::vector<Event> eventsSoFar() const {
        std::lock_guard<std::mutex> g(lock);
        return events;
    }
    std::vector<std::string> journalSoFar() const {
        std::lock_guard<std::mutex> g(lock);
        return journal;
    }
};
