// The shared bases and the configuration records: the values a new record
// holds, copies that share nothing, and the owned lists.
#include <gtest/gtest.h>

#include "core/cfg_structs.h"
#include "core/pk_stateMachine.h"
#include "core/tFrameList.h"
#include "core/tParam.h"
#include "core/tRemoteFileList.h"
#include "epdc_common.h"
#include "kt/clock.h"

namespace {

// A new tBasicConfig has customer "lu" and reserved set, and every one of the sixteen listed
// feature flags is false.
TEST(Records, BasicConfigStartsAsCustomerLuWithEveryFeatureOff) {
    tBasicConfig b;
    EXPECT_EQ(b.cus, "lu");
    EXPECT_TRUE(b.reserved);
    const bool flags[] = {b.pcdiEna, b.audioEna, b.dabEna, b.illuminationEna, b.mobileEna, b.wifiEna,
                          b.showAllFilesEna, b.saveEnergyEna, b.partialUpdateEna, b.vhcmEna,
                          b.deltaWfrmsEna, b.calamityModeEna, b.partUpdateOfEpdc, b.powerDownCpu,
                          b.useWtwf, b.useMobileUart};
    for (bool f : flags) EXPECT_FALSE(f);
}

// Temporaries are enough here because only the values set by the constructors are read.
TEST(Records, SmallRecordsStartWithTheirDefaults) {
    EXPECT_EQ(tAudio().volume, 80);
    EXPECT_EQ(tVhcm().opMode, 0);
    EXPECT_EQ(tVhcm().activationMode, 0);
    EXPECT_EQ(tHwConfig().baseRevision, 5);
    EXPECT_EQ(tHwConfig().heatingType, 1);
    tGlobalPosition pos;
    EXPECT_EQ(pos.latitude, 0.0f);
    EXPECT_EQ(pos.longitude, 0.0f);
}

// Checks both the illumination fields (on time, voltages, PWM ratio) and the radio fields (role,
// channel mask, PAN id, scan and sleep times). Every entry of validMasters starts as all ones.
TEST(Records, AuxControlStartsWithIlluminationAndRadioDefaults) {
    tAuxControl a;
    EXPECT_EQ(a.opMode, 2u);
    EXPECT_EQ(a.onTime_s, 20);
    EXPECT_EQ(a.rangeOffset, 1500);
    EXPECT_EQ(a.minRange, 255);
    EXPECT_EQ(a.proxyRate, 10);
    EXPECT_FALSE(a.considerProxyRate);
    EXPECT_EQ(a.offVoltage, 11000);
    EXPECT_EQ(a.onVoltage, 12500);
    EXPECT_EQ(a.pwmRatio, 100);
    EXPECT_FALSE(a.fromDuskTillDawn);
    EXPECT_EQ(a.role, 2u);
    EXPECT_EQ(a.dataRate, 0u);
    EXPECT_EQ(a.channelMask, 15);
    EXPECT_EQ(a.panId, 56976);
    EXPECT_EQ(a.scanTime_ms, 511);
    EXPECT_EQ(a.sleepTime_ms, 1000);
    EXPECT_EQ(a.authSeq, AUX_RADIO_DEFAULT_AUTH_SEQ);
    for (uint64_t master : a.validMasters) EXPECT_EQ(master, ~0ull);
    EXPECT_EQ(a.traceLevel, -1);
}

// The numeric ids and the frequency start at 0, both the interval and the timeout at 60, the text
// fields empty and all receive flags off.
TEST(Records, DabConfigStartsIdleWithOneMinuteIntervals) {
    tDabConfig d;
    EXPECT_FALSE(d.userEnabled);
    EXPECT_FALSE(d.timeSync);
    EXPECT_EQ(d.sid, 0u);
    EXPECT_EQ(d.cid, 0u);
    EXPECT_EQ(d.freq, 0u);
    EXPECT_TRUE(d.script.empty() && d.directory.empty() && d.outFile.empty() && d.test.empty());
    EXPECT_EQ(d.interval, 60u);
    EXPECT_EQ(d.timeout, 60);
    EXPECT_FALSE(d.recvMot || d.recvJournaline || d.recvDLS);
}

// Every element of the port array is checked in the loop, so a port added to the array gets the
// same checks.
TEST(Records, EpdcConfigStartsWithBoardSensorAndFourIdlePorts) {
    tEpdcConfig e;
    EXPECT_EQ(e.measTempSource, 1);
    EXPECT_EQ(e.measTempSpreading, 0);
    for (const tEpdcConfig::tPort& p : e.port) {
        EXPECT_EQ(p.vcom, 0);
        EXPECT_EQ(p.displayId, 0u);
        EXPECT_TRUE(p.waveform.empty());
        EXPECT_TRUE(p.wtwfWaveform.empty());
        EXPECT_FALSE(p.active);
        EXPECT_EQ(p.epdcSerial, 0u);
    }
}

// Checks the top-level flags and the nested umtsControl record. Of its texts, only pingServer has
// a non-empty default, and its value is not pinned.
TEST(Records, MobileConfigStartsWithPingDefaults) {
    tMobileConfig m;
    EXPECT_FALSE(m.smsEnabled || m.allowAnySender || m.loadOps || m.mobileEna || m.timeSlotActive ||
                 m.logWvDial || m.forceOps);
    EXPECT_EQ(m.sigQualityTimeout_s, 30);
    EXPECT_TRUE(m.whiteList.empty() && m.pin.empty() && m.mobileCfgFile.empty() && m.ops.empty() &&
                m.cfgFileTemplate.empty());
    EXPECT_FALSE(m.umtsControl.userEnabled);
    EXPECT_FALSE(m.umtsControl.resetAtMidnight);
    EXPECT_TRUE(m.umtsControl.creditRequestStr.empty() && m.umtsControl.atdDialString.empty());
    EXPECT_EQ(m.umtsControl.pingInterval, 15);
    EXPECT_FALSE(m.umtsControl.pingServer.empty());
    EXPECT_EQ(m.umtsControl.trialCount, 8);
    EXPECT_TRUE(m.umtsControl.pauseIfTraffic);
}

// Only the three flags for configuration change, realtime image change and startup image default
// to true; the listed booleans are false, and the times are 15, 180 and 60.
TEST(Records, PcdiParamStartsWithNewRecordValues) {
    tPcdiParam p;
    EXPECT_TRUE(p.defaultImage.empty() && p.realtimeImage.empty() && p.ncFbImg.empty() && p.server.empty());
    EXPECT_FALSE(p.userEnabled || p.restartMobileOnFallback || p.logToFile || p.respondFormated ||
                 p.realtimeStrikesPassengerInput || p.sendNotificationOnImgChange || p.stateContainsGyroData);
    EXPECT_TRUE(p.sendNotificationOnConfigchanged);
    EXPECT_TRUE(p.sendNotificationOnRtImgChange);
    EXPECT_TRUE(p.showDefaultImageOnStartup);
    EXPECT_EQ(p.sendNotificationStatus, 0u);
    EXPECT_EQ(p.logDisp, 0);
    EXPECT_EQ(p.defaultImageFallbackTime, 15);
    EXPECT_EQ(p.ncFbTime, 180);
    EXPECT_EQ(p.port, 0);
    EXPECT_EQ(p.fallbackDelay, 60);
}

TEST(Records, PlainStructsStartWithTheStoresInitialValues) {
    // id and process start at -1 and errorCount at 1, while compression and tun are the only flags
    // on.
    tOpenVpn v;
    EXPECT_EQ(v.port, 0);
    EXPECT_FALSE(v.enabled || v.tcp || v.singleFile || v.keepAliveEna || v.processRunning || v.interfacePresent);
    EXPECT_TRUE(v.compression && v.tun);
    EXPECT_EQ(v.id, -1);
    EXPECT_EQ(v.errorCount, 1);
    EXPECT_EQ(v.keepAliveInterval, 10);
    EXPECT_EQ(v.keepAliveTimeout, 120);
    EXPECT_EQ(v.process, -1);

    tFallbackConfig f;
    EXPECT_FALSE(f.powerFailEna || f.sleepFbEna || f.srvConnFbEna);
    EXPECT_TRUE(f.powerFailImages.empty() && f.sleepImages.empty() && f.srvConnRtImages.empty());
    EXPECT_EQ(f.activationVoltage, 11800u);

    // Every category flag is off, but sysLog and envLog are on.
    tLogConfig l;
    EXPECT_EQ(l.slowInterval, 300u);
    EXPECT_EQ(l.fastInterval, 10u);
    EXPECT_EQ(l.fileSize, 5000000u);
    EXPECT_EQ(l.fileCount, 12);
    for (bool flag : l.categoryFlags) EXPECT_FALSE(flag);
    EXPECT_TRUE(l.sysLog && l.envLog);

    // The server text must be non-empty, but its value is not pinned.
    tServerConn s;
    EXPECT_EQ(s.port, 55755);
    EXPECT_FALSE(s.server.empty());
    EXPECT_TRUE(s.ena);
    EXPECT_EQ(s.rtFrame, 0);

    tCalamityModeConfig c;
    EXPECT_FALSE(c.userEna);
    EXPECT_TRUE(c.refSvgFile.empty() && c.ewfStartTag.empty() && c.ewfEndTag.empty());
}

TEST(Records, EpdcOpCfgTakesTheEpaperLibrarysDefaultTimings) {
    // Changes the library's current timing 3 before constructing, so the checks can tell the
    // default values from the current ones.
    epdc_changeTiming(3, 4242);  // a changed current value must not leak in
    tEpdcOpCfg o;
    for (int i = 0; i < tEpdcOpCfg::TIMING_COUNT; ++i)
        EXPECT_EQ(o.timing[i], epdc_getDefaultTiming(static_cast<unsigned>(i))) << "timing " << i;
    // Puts timing 3 back to its default so tests that run later see the library as it was.
    epdc_changeTiming(3, epdc_getDefaultTiming(3));
    EXPECT_EQ(o.spiFreqHz, 3000000u);
    EXPECT_EQ(o.whiteImageInterval, 10);
    EXPECT_TRUE(o.autoLoadWaveform && o.autoLoadVcom);
    EXPECT_FALSE(o.waitIconEnaOnKeyStroke || o.omitImageComparissonOnKeyStroke);
    EXPECT_TRUE(o.waitIcon.empty());
    EXPECT_EQ(o.waitIconPort, 0);
    EXPECT_EQ(o.horAlign, 0);
    EXPECT_EQ(o.verAlign, 0);
}

// Each pair changes only the copy, and the original must keep its own text or list, under copy
// construction and copy assignment alike.
TEST(Records, CopiesShareNoTextOrList) {
    tMobileConfig m;
    m.umtsControl.password = "secret";
    tMobileConfig copy = m;
    copy.umtsControl.password += "2";
    copy.whiteList = "+49";
    EXPECT_EQ(m.umtsControl.password, "secret");
    EXPECT_TRUE(m.whiteList.empty());

    tEpdcConfig e;
    e.port[2].waveform = "a.wbf";
    tEpdcConfig e2;
    e2 = e;
    e2.port[2].waveform = "b.wbf";
    EXPECT_EQ(e.port[2].waveform, "a.wbf");

    tFallbackConfig f;
    f.sleepImages.push_back("sleep.png");
    tFallbackConfig f2 = f;
    f2.sleepImages[0] = "other.png";
    EXPECT_EQ(f.sleepImages[0], "sleep.png");

    // Through the polymorphic base, as the store's generic copy sees them.
    tBasicConfig b;
    b.cus = "xy";
    tParam* base = &b;
    // Copying from the tParam pointer needs the cast back to tBasicConfig; the copy then carries
    // cus "xy".
    tBasicConfig b2(*static_cast<tBasicConfig*>(base));
    EXPECT_EQ(b2.cus, "xy");
}

// Two entries with the same link are kept as separate entries with their own frame and update
// values.
TEST(RemoteFileList, EraseClosesTheGapAndRefusesAnIndexPastTheEnd) {
    tRemoteFileList list;
    list.add("http://a/1.png", 0, true);
    list.add("http://a/2.png", 1, false);
    list.add("http://a/2.png", 2, true);  // duplicates are allowed
    ASSERT_EQ(list.count(), 3u);

    // Index 3 equals the count, so it is past the end: the call returns false, nothing is removed
    // and get(3) is null.
    EXPECT_FALSE(list.eraseAndDeleteLink(3));
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get(3), nullptr);

    // Removing index 0 moves the two later entries down, each keeping its frame and update values.
    EXPECT_TRUE(list.eraseAndDeleteLink(0));
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.get(0)->link, "http://a/2.png");
    EXPECT_EQ(list.get(0)->frame, 1);
    EXPECT_FALSE(list.get(0)->update);
    EXPECT_EQ(list.get(1)->frame, 2);
    EXPECT_TRUE(list.get(1)->update);
}

// Erasing from and adding to the copy leaves the original's single entry untouched.
TEST(RemoteFileList, ACopyIsDeep) {
    tRemoteFileList list;
    list.add("http://a/1.png", 0, true);
    tRemoteFileList copy = list;
    copy.eraseAndDeleteLink(0);
    copy.add("http://b.png", 4, false);
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.get(0)->link, "http://a/1.png");
}

// The manual clock moves only when advanced by hand, so the timer checks do not depend on real
// time. add returns a reference to the new frame set, which has timeout 120 and empty text, and
// index 1 does not exist yet.
TEST(FrameList, FramesStartWithTwoMinuteTimeoutsAndCopiesKeepTheirOwnTimers) {
    kt::ScopedManualClock clock;
    tFrameList list;
    tFrameList::tFrameSet& f = list.add("left", 3);
    EXPECT_EQ(f.timeout, 120);
    EXPECT_TRUE(f.text.empty());
    EXPECT_EQ(list.get(1), nullptr);

    list.get(0)->timer.setTimeout(5);
    // The copy is made after the 5 s timer is armed and is then re-armed to 60 s. After 6000 ms
    // only the original's timer has run out, so the two do not share a timer.
    tFrameList copy = list;
    copy.get(0)->timer.setTimeout(60);
    clock->advanceMs(6000);
    EXPECT_TRUE(list.get(0)->timer.timeoutOccured());
    EXPECT_FALSE(copy.get(0)->timer.timeoutOccured());
    EXPECT_EQ(copy.get(0)->name, "left");
    EXPECT_EQ(copy.get(0)->id, 3u);
}

// An empty subclass is enough to create a pk_stateMachine in the test.
class TestMachine : public pk_stateMachine {};

// timeout(10u) arms ten seconds: 9999 ms later it has not run out, but at 10000 ms it has. Arming
// again with 1 s counts from the current time, so it reads false at once.
TEST(StateMachine, TimeoutRunsOutAfterTheArmedSeconds) {
    kt::ScopedManualClock clock;
    TestMachine m;
    m.timeout(10u);
    clock->advanceMs(9999);
    EXPECT_FALSE(m.timeout());
    clock->advanceMs(1);
    EXPECT_TRUE(m.timeout());
    m.timeout(1u);  // re-arming starts over
    EXPECT_FALSE(m.timeout());
}

} // namespace
