/*
 * Tests pk_auxCntrl against a SimulatedModule. The fixture points the global Seen record at
 * per-test state and wires plain-function slots into tstPkGeneralMethods, so the controller's
 * queries and reports land in that record. It also installs a RecordedRoutes table to capture
 * route changes. Most tests set up the module or record, open the controller until the device is
 * announced, and then inspect the module's writes and requests, the routes, the events and the
 * log. TearDown destroys the controller before unhooking the route table and the global pointer,
 * and it fails the test if the module recorded any violations.
 */
#include "aux/pk_auxCntrl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>

#include "auxradio/simulated_module.h"
#include "dfi_log_capture.h"
#include "kt/tFile.h"
#include "pk_networkRoute.h"
#include "testsupport/temp_dir.h"
#include "testsupport/time_scale.h"

using auxradio::Command;
using auxradio::SimulatedModule;

namespace {

// What the controller's table saw; the slots are plain functions.
struct Seen {
    // Guards every field below that the controller's thread and the test thread both touch.
    std::mutex m;
    std::string device;
    tString workDir;
    tAuxControl cfg;
    // Starts true, so the clock callback stays quiet unless a test clears this flag.
    bool timeValid = true;
    bool uart = false;
    std::vector<std::pair<int, tStringList>> events;
    std::vector<std::string> journal;
    std::vector<std::vector<int32_t>> fastStates;
    std::vector<int64_t> clockSets;
};
// A global because the method table holds plain function pointers with no context argument; it is
// valid only between SetUp and TearDown.
Seen* seen = nullptr;

// Polls the condition for up to 10000 ms by default and returns whether it became true.
template <class F>
bool waitFor(F condition, int ms = 10000) {
    return testsupport::waitUntil(condition, ms);
}

tString deviceName(const tString&, bool, bool) {
    std::lock_guard<std::mutex> l(seen->m);
    return seen->device;
}
// Returns a reference without taking the lock; the path is written only in SetUp, before any
// controller exists.
const tString& workDir() { return seen->workDir; }
void getCfg(tAuxControl* out) {
    std::lock_guard<std::mutex> l(seen->m);
    *out = seen->cfg;
}
// Reports a default-constructed hardware config and success for every call.
bool getHw(tHwConfig* out) {
    *out = tHwConfig();
    return true;
}
bool getBasic(tBasicConfig* out) {
    std::lock_guard<std::mutex> l(seen->m);
    out->useMobileUart = seen->uart;
    return true;
}
bool timeValid() {
    std::lock_guard<std::mutex> l(seen->m);
    return seen->timeValid;
}
bool addEvent(tePkEvent e, const tStringList& args) {
    std::lock_guard<std::mutex> l(seen->m);
    seen->events.emplace_back(int(e), args);
    return true;
}
void journal(const tString& text, uint16_t, uint8_t, tStringList*, const tString&) {
    std::lock_guard<std::mutex> l(seen->m);
    seen->journal.push_back(text);
}
// Records the arguments in call order (status, a, b, c, activity, keys); the fast-state test's
// expected vector uses this order.
void fastState(uint8_t status, int32_t a, int32_t b, int32_t c, uint8_t activity, uint16_t keys) {
    std::lock_guard<std::mutex> l(seen->m);
    seen->fastStates.push_back({status, a, b, c, activity, keys});
}

// aux is declared last, so it is destroyed before the module, routes and record it uses, even
// without the explicit reset in TearDown.
struct AuxCntrl : ::testing::Test {
    testsupport::TempDir dir;
    SimulatedModule module;
    Seen record;
    tstPkGeneralMethods methods;
    netsetup::RecordedRoutes routes;
    DfiLogCapture log;
    std::unique_ptr<pk_auxCntrl> aux;

    void SetUp() override {
        // Set before any slot is registered, so no callback can see a null record.
        seen = &record;
        record.device = module.line();
        // Trailing slash, so the firmware tests can place their "fw" directory directly under the
        // work directory.
        record.workDir = dir.path() + "/";
        methods.system_getDeviceName = &deviceName;
        methods.workDir = &workDir;
        methods.auxCntrl_getCfg = &getCfg;
        methods.getHwCfg = &getHw;
        methods.getBasicConfig = &getBasic;
        methods.getTimeValid = &timeValid;
        methods.addDeviceEvent = &addEvent;
        methods.events_addEvent_ = &journal;
        methods.updateFastStateMeasurement = &fastState;
        pk_networkRoute::setRouteTable(&routes);
    }
    void TearDown() override {
        // The controller is destroyed first so it cannot reach a cleared route table or a null
        // record while it shuts down.
        aux.reset();
        pk_networkRoute::setRouteTable(nullptr);
        EXPECT_TRUE(module.violations().empty());
        seen = nullptr;
    }

    // Runs the thread until the module is announced, then stops it so the
    // test's own calls are the only exchanges.
    void openAndAnnounce(pk_auxCntrl::Callbacks callbacks = {}, std::function<bool()> andThen = {}) {
        // Shared so the flag outlives this call even if the controller keeps a copy of the
        // callback.
        auto ready = std::make_shared<std::atomic<bool>>(false);
        auto userReady = callbacks.onDeviceReady;
        // Chains the caller's onDeviceReady, so a test can add its own callback and still have the
        // wait work.
        callbacks.onDeviceReady = [ready, userReady]() {
            if (userReady) userReady();
            *ready = true;
        };
        aux = std::make_unique<pk_auxCntrl>(&methods, callbacks);
        ASSERT_TRUE(aux->start());
        // andThen lets a test wait for more than the announcement, for example a fast-state
        // report.
        ASSERT_TRUE(waitFor([&]() { return ready->load() && (!andThen || andThen()); }));
        aux->stopAndWaitForExit(5000);
    }

    std::vector<int> writtenIds() const {
        std::vector<int> ids;
        for (const auto& w : module.writes()) ids.push_back(w.first);
        return ids;
    }
    std::vector<std::pair<int, tStringList>> events() {
        std::lock_guard<std::mutex> l(record.m);
        return record.events;
    }
};

} // namespace

TEST_F(AuxCntrl, OpeningSendsTheRadioSettingsInOrderAndForwardsOnlyForMasterOrSlave) {
    // With role 2, no route change is expected and parameter 9 is never requested.
    record.cfg.role = 2;
    openAndAnnounce();
    EXPECT_EQ(aux->state(), 1);
    const std::vector<int> ids = writtenIds();
    // These eight setting ids must be the first writes, in exactly this order.
    const std::vector<int> settings = {6, 7, 4, 5, 2, 1, 3, 0};
    ASSERT_GE(ids.size(), settings.size());
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 8), settings);
    EXPECT_EQ(module.writes()[0].second, (auxradio::Bytes{0xE1, 0x96, 0x3C, 0x5A}));  // the default sequence
    EXPECT_TRUE(routes.changes().empty());
    EXPECT_EQ(module.requests(Command::GetParam, 9), 0u);  // a single sign polls no radio network

    // The role comes from the settings the next opening sends.
    record.cfg.role = 0;
    // Destroying the controller makes the next opening construct a new one, which reads the
    // changed role through getCfg.
    aux.reset();
    openAndAnnounce();
    EXPECT_EQ(routes.changes(), (std::vector<std::string>{"ip forwarding on"}));
}

TEST_F(AuxCntrl, FastStateHandsMeasurementsAndKeysOnInTheVersionsForm) {
    module.setApplication(true, "luRadio v1.18.0", "btl v1.4.0");
    // The expected fast state is compared in the order the fastState slot records its arguments.
    module.setReadable(20, {3, 10, 0, 0, 0, 20, 0, 0, 0, 0x01, 0x0F, 0x00});
    openAndAnnounce({}, [&]() {
        std::lock_guard<std::mutex> l(record.m);
        return !record.fastStates.empty();
    });
    std::lock_guard<std::mutex> l(record.m);
    ASSERT_FALSE(record.fastStates.empty());
    EXPECT_EQ(record.fastStates.back(), (std::vector<int32_t>{3, 10, -1, 20, 1, 0x0F}));
}

TEST_F(AuxCntrl, OperationsWriteWhatTheModuleExpects) {
    openAndAnnounce();
    module.clearWrites();

    // Timeouts of 240 and 0 are both refused without writing parameter 25; 239 is accepted, so the
    // accepted range ends at 239.
    EXPECT_FALSE(aux->task_activateIlluminationWithTimeout(240));
    EXPECT_FALSE(aux->task_activateIlluminationWithTimeout(0));
    EXPECT_EQ(module.requests(Command::SetParam, 25), 0u);
    EXPECT_TRUE(aux->task_activateIlluminationWithTimeout(239));
    EXPECT_EQ(module.writes().back().second, (auxradio::Bytes{239, 0}));

    module.clearWrites();
    EXPECT_TRUE(aux->activateHeating(false));
    // Switching heating off writes parameter 19 five times, while switching it on writes it once
    // with the value 1.
    EXPECT_EQ(writtenIds(), std::vector<int>(5, 19));
    module.clearWrites();
    EXPECT_TRUE(aux->activateHeating(true));
    EXPECT_EQ(module.writes(), (std::vector<std::pair<int, auxradio::Bytes>>{{19, {1}}}));

    module.clearWrites();
    EXPECT_TRUE(aux->activateDebugMode(true));
    EXPECT_TRUE(aux->activateLightFlashing(false));
    // Debug mode and light flashing both write parameter 16, with 2 for debug on and 0 for
    // flashing off.
    EXPECT_EQ(module.writes(), (std::vector<std::pair<int, auxradio::Bytes>>{{16, {2}}, {16, {0}}}));

    EXPECT_EQ(aux->radioVersion(), "boot: (0), app: luRadio v1.26.3(1)");

    // Two tries, each counted; the log tells the last failure once.
    module.failNext(Command::SetParam, -1, 2, 19);
    uint64_t before[3], after[3];
    aux->linkCounters(before);
    EXPECT_FALSE(aux->activateHeating(true));
    aux->linkCounters(after);
    EXPECT_EQ(after[2] - before[2], 2u);
    EXPECT_TRUE(log.contains("ax5 : set param 'heating' failed: nack"));
    // Two silent replies to parameter 17 add 2 to counter 1 instead.
    module.failNext(Command::GetParam, SimulatedModule::kSilent, 2, 17);
    uint16_t restarts = 0;
    EXPECT_FALSE(aux->hostRestartCount(restarts));
    aux->linkCounters(after);
    EXPECT_EQ(after[1] - before[1], 2u);
}

// Each version must add exactly the listed ids, so a newer version sends a superset of an older
// one's settings.
TEST_F(AuxCntrl, VersionGatesDecideWhichIlluminationSettingsAreSent) {
    struct Case {
        const char* version;
        std::vector<int> ids;
    } cases[] = {
        {"luRadio v1.1.0", {11, 10}},
        {"luRadio v1.12.0", {11, 10, 13, 14, 18}},
        {"luRadio v1.26.3", {11, 10, 13, 14, 18, 20, 23}},
    };
    for (const Case& c : cases) {
        module.setApplication(true, c.version, "btl v1.4.0");
        // Reopening makes each case's controller see that case's application version.
        aux.reset();
        openAndAnnounce();
        module.clearWrites();
        aux->configureProximity(20, 1500, 2, 12500, 11000, 10, false, 255, 100);
        EXPECT_EQ(writtenIds(), c.ids) << c.version;
    }
    // Only the oldest version lacks the minimum-range setting, so this line comes from the first
    // case.
    EXPECT_TRUE(log.contains("ax5 : set illumination proximity minimum range is not supported in aux application"));
}

TEST_F(AuxCntrl, PeersGetAddressPairsAndTheirInterfacesRouteAsTheRoleSays) {
    record.cfg.role = 0;
    routes.presetGateway("10.0.0.1");
    module.setRadio(0x0011223344556677ull, {0xA1, 0xA2});
    // Started directly instead of through openAndAnnounce, because this test waits for both
    // interfaces and three route changes rather than the ready callback.
    aux = std::make_unique<pk_auxCntrl>(&methods, pk_auxCntrl::Callbacks{});
    ASSERT_TRUE(aux->start());
    ASSERT_TRUE(waitFor([&]() {
        return module.interfaceState(0xA1) == 4 && module.interfaceState(0xA2) == 4 &&
               routes.changes().size() >= 3;
    }));
    aux->stopAndWaitForExit(5000);
    tRfInterface first, second, none;
    ASSERT_TRUE(aux->getConnectedInterface(0, first));
    ASSERT_TRUE(aux->getConnectedInterface(1, second));
    EXPECT_FALSE(aux->getConnectedInterface(2, none));
    // Interface 0xA1 gets the 192.168.10.x pair shown in the log line below, and the second
    // interface gets the 192.168.12.x pair.
    EXPECT_EQ(first.localIp, 0xC0A80A01u);
    EXPECT_EQ(first.remoteIp, 0xC0A80A02u);
    EXPECT_EQ(second.localIp, 0xC0A80C01u);
    EXPECT_EQ(second.remoteIp, 0xC0A80C02u);
    EXPECT_EQ(aux->getOwnWirelessInterfaceAddress(), 0x0011223344556677ull);
    EXPECT_TRUE(log.contains("ax5 : iface 00:00:00:00:00:a1 not present in own list, added it, ips: 192.168.10.1 / 192.168.10.2"));
    const auto changes = routes.changes();
    EXPECT_EQ(changes[0], "ip forwarding on");
    // rfind at position 0 checks that the string starts with this prefix.
    EXPECT_EQ(changes[1].rfind("default via 10.0.0.1 dev rf", 0), 0u);
    aux.reset();  // closing the port frees the list; the copies stay good
    // first is read after the controller is gone, which shows that getConnectedInterface filled a
    // caller-owned copy.
    EXPECT_EQ(first.address, 0xA1u);
}

TEST_F(AuxCntrl, TheModulesClockSetsTheSystemClockOnlyWhileTheTimeIsNotValid) {
    // With the time still valid, this clock value must not be applied on the first opening.
    module.setClock(1767225600);
    std::mutex m;
    std::vector<int64_t> sets;
    pk_auxCntrl::Callbacks cb;
    cb.setClock = [&](int64_t s) {
        std::lock_guard<std::mutex> l(m);
        sets.push_back(s);
        return true;
    };
    openAndAnnounce(cb);
    {
        std::lock_guard<std::mutex> l(m);
        EXPECT_TRUE(sets.empty());
    }
    // Only after the time is marked invalid and the controller is reopened does the module's clock
    // reach setClock, followed by a PK_EVENT_TIME_VALID event.
    record.timeValid = false;
    aux.reset();
    openAndAnnounce(cb);
    std::lock_guard<std::mutex> l(m);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets[0], 1767225600);
    bool timeValidRaised = false;
    for (const auto& e : events()) timeValidRaised |= e.first == PK_EVENT_TIME_VALID;
    EXPECT_TRUE(timeValidRaised);
}

namespace {
// Firmware image used as the file content by the flashing test.
const char* kImage =
    ":100000000C9434000C9446000C9446000C9446006A\n"
    ":00000001FF\n";
}

TEST_F(AuxCntrl, AMatchingFirmwareIsNotFlashedAndAMismatchOnceOnly) {
    ASSERT_TRUE(tFileInfo::makeDirectories((dir.path() + "/fw").c_str()));
    // The file name carries the same version the module reports, so the controller logs a match
    // and does not flash.
    std::ofstream(dir.path() + "/fw/luRadio_v1.26.3.hex") << kImage;
    openAndAnnounce();
    EXPECT_TRUE(log.contains("ax5 : firmware version match (1.26.3)"));
    EXPECT_EQ(module.flashCount(), 0u);

    // A file named for another version: flashed once; the module still
    // reporting the old version does not make it flash again.
    record.uart = true;
    std::remove((dir.path() + "/fw/luRadio_v1.26.3.hex").c_str());
    std::ofstream(dir.path() + "/fw/luRadio_v1.27.0.hex") << kImage;
    aux.reset();
    openAndAnnounce();
    EXPECT_EQ(module.flashCount(), 1u);
    std::vector<int> seq;
    for (const auto& e : events())
        if (e.first == PK_EVENT_PAUSE_CUSTOMER_INTERFACE || e.first == PK_EVENT_RADIO_FIRMWARE_UPDATED ||
            e.first == PK_EVENT_RADIO_FIRMWARE_FAILED)
            seq.push_back(e.first == PK_EVENT_PAUSE_CUSTOMER_INTERFACE ? (e.second.at(0) == "1" ? 1 : 0) : e.first);
    // Expected order: customer interface paused ("1"), firmware updated, then resumed ("0").
    EXPECT_EQ(seq, (std::vector<int>{1, PK_EVENT_RADIO_FIRMWARE_UPDATED, 0}));

    aux.reset();  // the reboot after the flash
    openAndAnnounce();
    aux.reset();
    openAndAnnounce();
    // Two more openings against the old reported version still leave the flash count at one.
    EXPECT_EQ(module.flashCount(), 1u);
    std::lock_guard<std::mutex> l(record.m);
    EXPECT_EQ(record.journal.size(), 2u);  // once per program run
}

TEST_F(AuxCntrl, ABrokenFirmwareFileIsNeverSent) {
    ASSERT_TRUE(tFileInfo::makeDirectories((dir.path() + "/fw").c_str()));
    // This file matches kImage except for the last two characters of its first record, and the
    // controller rejects it with a checksum error.
    std::ofstream(dir.path() + "/fw/luRadio_v1.27.0.hex") << ":100000000C9434000C9446000C9446000C9446006B\n:00000001FF\n";
    openAndAnnounce();
    // No FirmwareBegin request means the controller rejected the file before starting to transfer
    // it.
    EXPECT_EQ(module.requests(Command::FirmwareBegin), 0u);
    EXPECT_TRUE(log.contains("check sum error (line 1)"));
}
