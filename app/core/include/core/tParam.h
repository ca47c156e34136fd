#pragma once
// The exchange records of the configuration store.  The store holds one of
// each; every component works on a copy of its own, fetched and stored back
// whole, so each record is a plain value: copying copies every field, texts
// included, and nothing points into the store.  Field order and widths are
// the records' contract with the configuration file and the web pages.
#include <cstdint>

#include "kt/tString.h"

class tParam {
public:
    tParam() = default;
    tParam(const tParam&) = default;
    tParam& operator=(const tParam&) = default;
    virtual ~tParam() = default;
};

// The feature switches of the sign.
class tBasicConfig : public tParam {
public:
    tString cus = "lu";       // customer code
    bool reserved = true;     // carried along, read by nobody
    bool pcdiEna = false;     // customer device interface
    bool audioEna = false;
    bool dabEna = false;
    bool illuminationEna = false;
    bool mobileEna = false;
    bool wifiEna = false;
    bool showAllFilesEna = false;
    bool saveEnergyEna = false;
    bool partialUpdateEna = false;
    bool vhcmEna = false;     // mode for visually handicapped users
    bool deltaWfrmsEna = false;
    bool calamityModeEna = false;
    bool partUpdateOfEpdc = false;
    bool powerDownCpu = false;
    bool useWtwf = false;
    bool useMobileUart = false;
};

class tAudio : public tParam {
public:
    uint8_t volume = 80;  // percent, 0..100
};

// Mode for visually handicapped users.
class tVhcm : public tParam {
public:
    int32_t opMode = 0;          // 0 off, 1 inverted image, 2 assigned image
    int32_t activationMode = 0;  // 0 key 0, 1 keys 0 and 7, 2 key 0 or 7, 3 key 7
};

// The radio network's authentication sequence when the file names none; the
// record and the radio section reader share it.
constexpr uint32_t AUX_RADIO_DEFAULT_AUTH_SEQ = 0x5A3C96E1u;

// Illumination followed by the auxiliary radio.
class tAuxControl : public tParam {
public:
    static constexpr int MASTER_COUNT = 4;

    uint32_t opMode = 2;
    uint8_t onTime_s = 20;
    uint16_t rangeOffset = 1500;
    uint16_t minRange = 255;
    uint16_t proxyRate = 10;
    bool considerProxyRate = false;
    uint16_t offVoltage = 11000;  // mV
    uint16_t onVoltage = 12500;   // mV
    uint8_t pwmRatio = 100;       // percent
    bool fromDuskTillDawn = false;
    uint32_t role = 2;
    uint32_t dataRate = 0;
    uint16_t channelMask = 15;
    uint16_t panId = 56976;
    uint16_t scanTime_ms = 511;
    uint16_t sleepTime_ms = 1000;
    uint32_t authSeq = AUX_RADIO_DEFAULT_AUTH_SEQ;
    // MAC addresses of the masters this sign accepts; all bits set is "any".
    uint64_t validMasters[MASTER_COUNT] = {~0ull, ~0ull, ~0ull, ~0ull};
    int8_t traceLevel = -1;
};

class tDabConfig : public tParam {
public:
    bool userEnabled = false;
    bool timeSync = false;  // take the system time from DAB
    uint32_t sid = 0;       // service id
    uint32_t cid = 0;       // component id
    uint32_t freq = 0;      // kHz
    tString script;
    tString directory;
    tString outFile;
    tString test;
    uint32_t interval = 60;  // s
    uint16_t timeout = 60;   // s
    bool recvMot = false;
    bool recvJournaline = false;
    bool recvDLS = false;    // dynamic label segments
};

// E-paper data kept in the board identification record, plus the
// temperature source of the measuring section.
class tEpdcConfig : public tParam {
public:
    static constexpr int PORT_COUNT = 4;
    enum { TEMP_SOURCE_BOARD = 1, TEMP_SOURCE_IGNORE = 2 };

    struct tPort {
        int16_t vcom = 0;        // mV
        uint64_t displayId = 0;
        tString waveform;
        tString wtwfWaveform;    // the wide-temperature waveform
        bool active = false;     // used by the selected display configuration
        uint32_t epdcSerial = 0;
    };

    int32_t measTempSource = TEMP_SOURCE_BOARD;
    int32_t measTempSpreading = 0;
    tPort port[PORT_COUNT];
};

// When and at which panel temperatures the sign may update, and how it heats.
class tUpdateParameter : public tParam {
public:
    uint32_t updateTime = 46800;  // daily update, seconds of the day
    int8_t minTemp = -20;         // °C, never below -25
    uint8_t balanceTime = 3;      // s after heating before an update
    int8_t updateTemp = 5;        // °C, at most 25
    bool permanentHeating = false;
};

class tHwConfig : public tParam {
public:
    int32_t baseRevision = 5;
    int32_t heatingType = 1;  // 0..2
};

// The mobile modem.  Four fields are not stored: the controller fills them
// when it hands the record out.
class tMobileConfig : public tParam {
public:
    // A public DNS server answers pings from anywhere.
    static constexpr const char* DEFAULT_PING_SERVER = "9.9.9.9";

    struct tUmtsControl {
        bool userEnabled = false;
        tString creditRequestStr;  // USSD code of the credit query
        tString password;
        tString username;
        tString providerDomain;    // access point name
        tString atdDialString;
        bool resetAtMidnight = false;
        uint16_t pingInterval = 15;  // s, 10..3600
        tString pingServer = DEFAULT_PING_SERVER;
        uint8_t trialCount = 8;      // 1..10
        bool pauseIfTraffic = true;
    };

    bool smsEnabled = false;
    bool allowAnySender = false;
    tString whiteList;           // accepted SMS senders
    tUmtsControl umtsControl;
    bool loadOps = false;
    tString pin;
    bool mobileEna = false;      // not stored
    bool timeSlotActive = false; // not stored
    bool logWvDial = false;
    uint8_t sigQualityTimeout_s = 30;  // not stored
    tString mobileCfgFile;       // not stored
    tString ops;
    tString cfgFileTemplate;
    bool forceOps = false;
};

// The customer device interface.
class tPcdiParam : public tParam {
public:
    tString defaultImage;
    tString realtimeImage;
    tString ncFbImg;                 // shown when the connection is lost
    bool userEnabled = false;
    bool restartMobileOnFallback = false;
    bool sendNotificationOnConfigchanged = true;
    bool logToFile = false;          // not stored
    bool respondFormated = false;
    bool realtimeStrikesPassengerInput = false;
    bool sendNotificationOnImgChange = false;
    bool sendNotificationOnRtImgChange = true;
    bool showDefaultImageOnStartup = true;
    uint32_t sendNotificationStatus = 0;   // s between state notifications
    uint16_t logDisp = 0;                  // logical display
    uint16_t defaultImageFallbackTime = 15;  // s
    uint16_t ncFbTime = 180;               // s without connection
    tString server;
    uint16_t port = 0;
    uint16_t fallbackDelay = 60;           // s
    bool stateContainsGyroData = false;
};
