#pragma once
// Device events: the numbered jobs any thread hands to the controller's own
// thread, each with a list of text arguments (numbers as decimal text, flags
// as "1"/"0").  The numbers travel between components, so they are fixed.
enum tePkEvent : int {
    PK_EVENT_RELOAD_WORK_DIRECTORY = 0,
    PK_EVENT_SPEAK_TEXT = 1,                 // text; image or id
    PK_EVENT_AUX_FIRMWARE_UPDATE = 2,        // firmware file
    PK_EVENT_SHUTDOWN_SYSTEM = 3,
    PK_EVENT_FORCE_POWER_NAP = 4,            // seconds
    PK_EVENT_SOFT_EXIT = 5,                  // none, or "dontSave"
    PK_EVENT_REBOOT = 6,                     // journal sub-events
    PK_EVENT_RESTART_PROGRAM = 7,
    PK_EVENT_DISPLAY_UPDATE_FINISHED = 8,
    PK_EVENT_WEB_FOOTER_MESSAGE = 9,         // text
    PK_EVENT_DISPLAY_UPDATE_STARTED = 10,    // file
    PK_EVENT_RESET_STATISTICS = 11,
    PK_EVENT_ANNOUNCE_SLEEP = 12,            // seconds until the wake-up
    PK_EVENT_GO_TO_SLEEP = 13,               // seconds, or 16777215 and mV
    PK_EVENT_ANNOUNCE_LOW_POWER_SLEEP = 14,  // mV
    PK_EVENT_REALTIME_TIMEOUT = 15,          // frame id; file
    PK_EVENT_SCHEDULES_CHANGED = 16,
    PK_EVENT_FILE_RECEIVED = 17,             // file name
    PK_EVENT_STOP_MOBILE = 18,               // reason
    PK_EVENT_ENVIRONMENT_LOG_RECORD = 19,
    PK_EVENT_CLEAR_FRAMEBUFFER_CACHE = 20,
    PK_EVENT_SHOW_CUSTOMER_IMAGE = 21,       // file; "1" when sent along; id
    PK_EVENT_SHOW_IMAGE = 22,                // file; logical display; source
    PK_EVENT_LOG_COLLECTION_STARTED = 23,    // process id
    PK_EVENT_LOG_TEXT = 24,                  // text
    PK_EVENT_STAY_ONLINE = 25,               // seconds
    PK_EVENT_RESET_PROTOCOL_HANDLER = 26,
    PK_EVENT_CUSTOMER_FALLBACK = 27,
    PK_EVENT_AUX_DEBUG_MODE = 28,            // number
    PK_EVENT_REFRESH_FONT_CACHE = 29,
    PK_EVENT_CHECK_IMAGE_CHAINS = 30,        // removed file
    PK_EVENT_PAUSE_MOBILE = 31,              // "1"/"0"
    PK_EVENT_PAUSE_CUSTOMER_INTERFACE = 32,  // "1"/"0"
    PK_EVENT_LIGHT_FLASHING = 33,            // "1"/"0"
    PK_EVENT_RADIO_FIRMWARE_UPDATED = 34,
    PK_EVENT_RADIO_FIRMWARE_FAILED = 35,
    PK_EVENT_COLLECT_LOG_FILES = 36,
    PK_EVENT_CONSOLE_MESSAGE = 37,           // text
    PK_EVENT_TIME_VALID = 38,
    PK_EVENT_FIRST_START_AFTER_UPDATE = 39,
    PK_EVENT_SAVE_AND_PROHIBIT_SAVING = 40,
    PK_EVENT_RELEASE_SAVING_PROHIBITION = 41,
    PK_EVENT_COUNT
};
