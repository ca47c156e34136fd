#pragma once
// A fake controller for the configuration page's tests: one device record
// that the methods table and the page's store calls answer from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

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
    std::unique_ptr<pk_wp_config> frame_;
};

} // namespace cfgtest
