#pragma once
// Plain settings records of the configuration store.  Like the tParam
// records they are values: a copy holds its own texts and lists.
#include <cstdint>

#include "kt/tString.h"

// One OpenVPN tunnel.  The id, the error count and the run state are not
// stored in the configuration file.
struct tOpenVpn {
    tString server;
    tString name;
    uint16_t port = 0;
    bool enabled = false;
    bool tcp = false;          // false: UDP
    bool compression = true;
    bool tun = true;           // false: tap
    bool singleFile = false;   // one ovpn file instead of CA, certificate and key
    tString caFile;
    tString certFile;
    tString keyFile;
    tString ovpnFile;
    int32_t id = -1;           // the store gives the lowest id not in use
    uint16_t errorCount = 1;
    bool keepAliveEna = false;
    uint16_t keepAliveInterval = 10;  // s
    uint16_t keepAliveTimeout = 120;  // s
    bool processRunning = false;
    bool interfacePresent = false;
    int32_t process = -1;      // process id of the tunnel, -1 none
};

// Images shown on power failure, before sleep and when the server's
// realtime content times out.
struct tFallbackConfig {
    bool powerFailEna = false;
    tStringList powerFailImages;
    bool sleepFbEna = false;
    tStringList sleepImages;
    bool srvConnFbEna = false;
    tStringList srvConnRtImages;  // one image per frame
    uint32_t activationVoltage = 11800;  // mV
};

struct tLogConfig {
    static constexpr int CATEGORY_FLAGS = 21;

    uint32_t slowInterval = 300;   // s
    uint32_t fastInterval = 10;    // s
    uint32_t fileSize = 5000000;   // bytes per log file
    uint8_t fileCount = 12;        // rotating log files
    bool categoryFlags[CATEGORY_FLAGS] = {};  // carried along, read by nobody
    bool sysLog = true;
    bool envLog = true;
};

// Operating settings of the e-paper controllers.
struct tEpdcOpCfg {
    static constexpr int TIMING_COUNT = 16;

    tEpdcOpCfg();  // the timings start at the e-paper library's defaults

    uint32_t spiFreqHz = 3000000;
    uint8_t whiteImageInterval = 10;
    int32_t timing[TIMING_COUNT];
    bool autoLoadWaveform = true;
    bool autoLoadVcom = true;
    bool waitIconEnaOnKeyStroke = false;
    tString waitIcon;              // shown while an update runs
    uint8_t waitIconPort = 0;
    int32_t horAlign = 0;
    int32_t verAlign = 0;
    bool omitImageComparissonOnKeyStroke = false;
};

// The central server connection.
struct tServerConn {
    static constexpr uint16_t DEFAULT_PORT = 55755;
    static constexpr const char* DEFAULT_SERVER = "server.ovra.local";

    uint16_t port = DEFAULT_PORT;
    tString server = DEFAULT_SERVER;
    bool ena = true;
    uint16_t rtFrame = 0;  // frame of the server's realtime content
};

struct tCalamityModeConfig {
    bool userEna = false;
    tString refSvgFile;   // SVG template of the warning image
    tString ewfStartTag;  // keyword that starts a warning
    tString ewfEndTag;    // keyword that ends it
};

class tGlobalPosition {
public:
    tGlobalPosition() = default;
    tGlobalPosition(const tGlobalPosition&) = default;
    tGlobalPosition& operator=(const tGlobalPosition&) = default;
    virtual ~tGlobalPosition() = default;

    float latitude = 0.0f;   // degrees
    float longitude = 0.0f;  // degrees
};
