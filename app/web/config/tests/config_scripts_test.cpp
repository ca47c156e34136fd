// The configuration page's browser scripts in the web directory.
#include <gtest/gtest.h>

#include "kt/tBlob.h"
#include "testsupport/temp_dir.h"
#include "webconfig/script_files.h"

namespace {

// The writer puts both scripts under web + "js/". Each is read back with a 1 MiB cap and searched
// for the functions the pages call, such as the checkPw and completePwSubmit handlers used by the
// password dialog.
TEST(ConfigScripts, WrittenIntoTheScriptFolder) {
    testsupport::TempDir dir;
    const tString web = tString(dir.dir("web")) + "/";
    ASSERT_TRUE(webconfig::writeScriptFiles(web));
    tBlob password, timeslots;
    ASSERT_TRUE(password.loadFromFile((web + "js/password.js").c_str(), 1 << 20));
    ASSERT_TRUE(timeslots.loadFromFile((web + "js/cfgTs.js").c_str(), 1 << 20));
    const tString pw(reinterpret_cast<const char*>(password.getBuf()), password.size());
    for (const char* name : {"function checkPw()", "function completePwSubmit()", "idPwRuleMatchRepitition"})
        EXPECT_NE(pw.find(name), tString::npos) << name;
    const tString ts(reinterpret_cast<const char*>(timeslots.getBuf()), timeslots.size());
    EXPECT_NE(ts.find("function loadTimeslots()"), tString::npos);
    EXPECT_NE(ts.find("comm_action('ajxTimeslots'"), tString::npos);
}

TEST(ConfigScripts, UnwritableDirectoryFails) {
    // No directory can be created under /proc, so the writer must return false here.
    EXPECT_FALSE(webconfig::writeScriptFiles("/proc/no-such-dir/"));
}

} // namespace
