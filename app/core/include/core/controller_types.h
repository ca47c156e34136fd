#pragma once
// Small values the controller and its components exchange through the
// callback table.  Their numbers travel between components and into files,
// so they are fixed.
#include <cstdint>
#include <limits>
#include <vector>

#include "core/cfg_values.h"
#include "kt/tString.h"

// How the program was started: normal operation, or the production test of
// the e-paper controllers ("-test=epdc").
enum tePkTestType : int { PK_TEST_NONE = 0, PK_TEST_EPDC = 1 };

// Who asked for a display update; carried through the update task back to
// the update-finished event.
enum teUpdateSource : int {
    UPD_SRC_NONE = 0,
    UPD_SRC_CHAIN_KEY = 1,
    UPD_SRC_SERVER_SHOW_FILE = 2,
    UPD_SRC_SERVER_REALTIME_FALLBACK = 3,
    UPD_SRC_SELF_INFO = 4,
    UPD_SRC_PCDI_NAMED = 5,
    UPD_SRC_PCDI_SENT = 6,
    UPD_SRC_GESTURE = 7,
    UPD_SRC_VHCM_ON = 8,
    UPD_SRC_VHCM_OFF = 9,
    UPD_SRC_SYNC_DRAIN = 10,
    UPD_SRC_WEB_SHOW_FILE = 11,
    UPD_SRC_SMS = 12,
    UPD_SRC_CENTRAL_SCHEDULE = 13,
    UPD_SRC_LOCAL_SCHEDULE = 14,
    UPD_SRC_SLIDESHOW = 15,
    UPD_SRC_RENDER_ENGINE = 16,
    UPD_SRC_POWER_FAIL = 17,
    UPD_SRC_SLIDESHOW_KEY = 18,
    UPD_SRC_REMOTE_FILE = 19,
    UPD_SRC_CONSOLE = 20,
    UPD_SRC_SELF_TEST = 21,
    UPD_SRC_PRODUCTION_TEST = 22,
};

// Operation mode of the sign: schedules, departure data on an interval,
// slideshow, rendering engine on new data.
enum tePkDeviceOperationMode : int {
    PK_OPMODE_NORMAL = 0,
    PK_OPMODE_DPI = 1,
    PK_OPMODE_SLIDESHOW = 2,
    PK_OPMODE_DYNAMIC = 3,
};

// The keys 0 to 11.
enum tePkUserInterface : int { PK_UI_KEY_FIRST = 0, PK_UI_KEY_LAST = 11, PK_UI_KEY_COUNT = 12 };

// Which version text: the program's, or the auxiliary controller's firmware.
enum tePkVersion : int { PK_VERSION_APPLICATION = 0, PK_VERSION_AUX_FIRMWARE = 1 };

// One row of the version table the status pages show, e.g. "lib.", "image",
// "1.5.1.119"; the rows keep the order they were added in.
struct tVersionRow {
    tString category;
    tString component;
    tString version;
};
using tVersionTable = std::vector<tVersionRow>;

enum teTrafficDirection : int { TRAFFIC_TX = 0, TRAFFIC_RX = 1 };

// Requester bits of high-power mode; the web test page uses its own bits
// below 0x4000.
enum teHighPowerRequest : uint32_t {
    HIGH_POWER_IMAGE_BUFFER = 1,
    HIGH_POWER_IMAGE_COMPOSITION = 2,
    HIGH_POWER_DISPLAY_UPDATE = 4,
    HIGH_POWER_SOUND = 8,
    HIGH_POWER_LOG_COLLECTION = 32,
    HIGH_POWER_FIRMWARE_UPDATE = 64,
};

// Where a JSON telegram came from.
enum teTlgSource_ : int { TLG_SRC_CENTRAL_SERVER = 1, TLG_SRC_CUSTOMER_INTERFACE = 2 };

// Who hands a file to the controller's store.  Only the central server's
// link is trusted with the configuration file.
enum teFileSource : int {
    FILE_SRC_CENTRAL_SERVER = 1,
    FILE_SRC_CUSTOMER_INTERFACE = 2,
    FILE_SRC_WEB = 3,
    FILE_SRC_URL_FETCH = 4,
    FILE_SRC_DEVICE = 5,  // the program's own files
};

// A numbered device parameter read through the table.
enum tePkParam : int {
    PK_PARAM_UPDATE_TEMP = 0,  // °C at which the panels are updated
};

// A key's configuration.
struct tstKeyInfo {
    tePkKeyUsage usage = PK_KEY_USAGE_NONE;
    tePkKeyEvent event = PK_KEY_EVENT_UP;
    uint16_t logicalDisplay = 0;
};

struct tstSleepOpt {
    bool userEnabled = false;
};

// When the scheduler next runs the rendering engine and next changes an
// image; the largest value for "none".
struct tstSchedulerState {
    int64_t nextRenderEngineTime = std::numeric_limits<int64_t>::max();
    int64_t nextScheduledImageUpdate = std::numeric_limits<int64_t>::max();
};

// What the controller learned about the system it runs on.
struct tEnvironment {
    tString kernelRelease;
};
