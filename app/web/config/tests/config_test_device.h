#pragma once
// A fake controller for the configuration page's tests: one device record
// that the methods table and the page's store calls answer from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/cfg_structs.h"
#include "core/device_events.h"
#include "core/pk_lang.h"
#include "core/tParam.h"
#include "webconfig/pk_wp_config.h"
#include "webconfig/user_admin.h"

namespace cfgtest {

struct tFakeDevice {
    uint32_t role = roleUser;
    uint32_t rights = 0;
    tBasicConfig basic;
    bool mobileEna = false;
    tString deviceName = "stop 7";
    tePkLang lang = PK_LANG_ENGLISH;
    tString timeZone = "CET-1CEST";
    int sessionUser = 0;                         // whose facts the role and rights answer
    std::vector<webconfig::tAccount> accounts;  // the users store
    tStringList footer;                         // footer messages raised
    tStringList saves;                          // reasons of the saves
    std::vector<std::pair<tePkEvent, tStringList>> events;  // every device event but footer messages
    tFallbackConfig fallback;
    tStringList frames;  // the frame names; ids count from 1
    tStringList images = {"a.png", "b.png", "c.png"};
    bool globalBools[32] = {};
    int globalInts[32] = {};
    tHwConfig hw;
    tLogConfig log;
    tePkDeviceOperationMode opMode = PK_OPMODE_NORMAL;
    uint16_t slideInterval = 10;
    tUpdateParameter update;
    uint32_t dailyUpdate = 7 * 3600 + 3 * 60;  // 07:03
    std::vector<tTimeSlot> slots;
    tstSleepOpt sleep;
    tePkSyncRole syncRole = PK_SYNC_ROLE_NONE;
    tString syncSourceIp = "10.0.0.1";
    uint16_t syncPort = 55551;
};
extern tFakeDevice device;

inline bool has(const tString& text, const tString& part) { return text.find(part) != tString::npos; }

// Adds a listed account and returns its handle.
int addAccount(const tString& name, uint32_t role, uint32_t rights);
const webconfig::tAccount* account(int handle);

tstPkGeneralMethods& fakeMethods();
webconfig::tConfigPageCalls fakeCalls();

// Each test starts from a fresh device and page.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { device = tFakeDevice(); }
    pk_wp_config& frame() {
        if (!frame_) frame_ = std::make_unique<pk_wp_config>(nullptr, &fakeMethods(), fakeCalls());
        return *frame_;
    }
    tCfgViewer viewer() { return frame().viewerOf(nullptr); }
    tString content() { return frame().pageContent(viewer()); }

private:
    pk_lang lang_{PK_LANG_ENGLISH};
    std::unique_ptr<pk_wp_config> frame_;
};

} // namespace cfgtest
