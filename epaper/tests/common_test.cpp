// Error list, timing table and log hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_time.h"

namespace {

// Lines handed to the log hook; SetUp clears them for each test.
std::vector<std::string> commonLines;
void collectCommon(const char* line) { commonLines.emplace_back(line); }

class CommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        epdc_err_clearErrorList();
        commonLines.clear();
    }
    void TearDown() override {
        // Removes the hook so that later tests' log calls do not land in commonLines.
        epdc_log_init(nullptr, nullptr);
        epdc_err_clearErrorList();
    }
};

TEST_F(CommonTest, ErrorListKeepsOrderAndDropsPastSixtyFour) {
    // The list holds 64 entries in insertion order, and addError returns its argument whether or
    // not it is stored.
    for (int i = 1; i <= 64; ++i) EXPECT_EQ(epdc_addError(i), i);
    EXPECT_EQ(epdc_addError(65), 65);  // returned, not stored
    EXPECT_EQ(epdc_err_errorCount(), 64);
    unsigned short code = 0;
    // An entry's index gives its description, and code receives the stored number. Index 64 is
    // past the end and gives null.
    EXPECT_STREQ(epdc_err_getError(0, &code), "ignore");
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(epdc_err_getError(63, &code), "EPDC_ERR_WAIT_IDLE_AFTER_CMD_RD_WF_INFO_FAILED");
    EXPECT_EQ(code, 64);
    EXPECT_EQ(epdc_err_getError(64, &code), nullptr);
    EXPECT_EQ(epdc_addError(0), 0);
}

TEST_F(CommonTest, EmptyListLeavesCodeUnchanged) {
    unsigned short code = 77;
    // An out-of-range read leaves code untouched.
    EXPECT_EQ(epdc_err_getError(0, &code), nullptr);
    EXPECT_EQ(code, 77);
}

TEST_F(CommonTest, NegativeCodeIsStoredAsUnknown) {
    // A negative code is stored as 0xFFFF with the unknown description.
    EXPECT_EQ(epdc_addError(-1), -1);
    unsigned short code = 0;
    EXPECT_STREQ(epdc_err_getError(0, &code), "unknown error");
    EXPECT_EQ(code, 0xFFFF);
}

TEST_F(CommonTest, Descriptions) {
    // The descriptions run from 0 to 156; 157 and negative codes fall back to "unknown error".
    EXPECT_STREQ(epdc_errorDescription(0), "successful");
    EXPECT_STREQ(epdc_errorDescription(3), "wait for hardware ready timed out");
    EXPECT_STREQ(epdc_errorDescription(121), "wrong wfid");
    EXPECT_STREQ(epdc_errorDescription(156), "spi: read failed");
    EXPECT_STREQ(epdc_errorDescription(157), "unknown error");
    EXPECT_STREQ(epdc_errorDescription(-5), "unknown error");
}

TEST_F(CommonTest, TimingTable) {
    // Index 16 and beyond read as 10 and have an empty description.
    EXPECT_EQ(epdc_getTiming(16), 10);
    EXPECT_EQ(epdc_getDefaultTiming(200), 10);
    EXPECT_STREQ(epdc_getTimingDescription(16), "");
    EXPECT_STREQ(epdc_getTimingDescription(14), "epdc SPI buf Size");
    EXPECT_EQ(epdc_getTiming(7), 8000);
    epdc_changeTiming(7, 3000);
    EXPECT_EQ(epdc_getTiming(7), 3000);
    EXPECT_EQ(epdc_getDefaultTiming(7), 8000);
    // Restores the default so that later tests see 8000 again.
    epdc_changeTiming(7, 8000);
    epdc_changeTiming(16, 5);
    // Changing an index outside the table has no effect.
    EXPECT_EQ(epdc_getTiming(16), 10);
    const int defaults[16] = {10000, 10, 100, 250, 250, 50, 100, 8000, 10, 10, 80, 2000, 100, 2000, 2048, 10000};
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(epdc_getDefaultTiming(i), defaults[i]) << i;
}

TEST_F(CommonTest, LogHookCutsLongLines) {
    // Before epdc_log_init, log calls are dropped.
    epdc_log("nobody listens %d", 1);  // no hook: nothing happens
    epdc_log_init(collectCommon, nullptr);
    epdc_log("[%d] s1d135xx : %s", 2, "x");
    std::string longText(3000, 'a');
    epdc_log("%s", longText.c_str());
    ASSERT_EQ(commonLines.size(), 2u);
    EXPECT_EQ(commonLines[0], "[2] s1d135xx : x");
    // The 3000-character text is cut to 1023 characters.
    EXPECT_EQ(commonLines[1].size(), 1023u);
}

TEST_F(CommonTest, ByteOrderHelpers) {
    EXPECT_EQ(swap16(0x1234), 0x3412);
    char b[4] = {1, 2, 3, 4};
    // swap32 reverses the four bytes in place and returns the same pointer.
    EXPECT_EQ(swap32(b), b);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(b[1], 3);
}

} // namespace
