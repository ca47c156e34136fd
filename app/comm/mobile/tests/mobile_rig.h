#pragma once
// A modem control on the simulated board: the simulated modem powered by
// the board's modem supply line, its nodes under a temporary /dev, the
// controller's table answered by the rig, the link duties recorded, and the
// test clock.
#include <memory>
#include <string>
#include <vector>

#include "core/system_state.h"
#include "dfi_log_capture.h"
#include "kt/clock.h"
#include "kt/tProcess.h"
#include "kt/tTime.h"
#include "mobile/pk_mobileControl.h"
#include "modemsim/simulated_modem.h"
#include "pk_gpio.h"
#include "sim/board.h"
#include "testsupport/temp_dir.h"

struct MobileRig;

// Stands in for the link duties: records what the states ask.
class RecordingServices : public tMobileServices {
public:
    explicit RecordingServices(MobileRig& rig) : rig_(rig) {}
    void writeDialFile(const tString& dataDevice) override;
    void startDialer(unsigned attempt) override;
    void stopDialer() override;
    bool pingCheckStep() override;
    bool ping(const tString& host) override;
    void linkStopped() override;
    void checkOpenVpn() override;
    void checkForSms() override;

private:
    MobileRig& rig_;
};

struct MobileRig {
    explicit MobileRig(modemsim::SimulatedModem::Attachment attachment = modemsim::SimulatedModem::Attachment::Usb,
                       modemsim::ModemScript script = {}, bool realLink = false);
    ~MobileRig();

    // Runs passes until the state is reached (true) or max passes ran.
    bool runUntil(int state, int maxPasses);
    void passes(int count);
    std::vector<std::string> calls(const std::string& prefix) const;
    int64_t nowMs() const { return tTime::sysTime_ms(); }

    kt::ScopedManualClock clock;
    kt::ScopedRecordingRunner runner;
    DfiLogCapture log;
    testsupport::TempDir dir;
    sim::Board board;
    pk_gpio gpio{false, 5};
    std::shared_ptr<modemsim::SimulatedModem> modem;
    tMobileConfig cfg;
    tBasicConfig basic;
    int baseRevision = 5;
    bool ppp0 = false;
    bool pingOk = true;
    bool connectOnDial = true;  // "ppp0" appears once the dialler started
    int disableMobileCalls = 0;
    std::vector<std::string> journal;
    std::vector<std::string> controllerCalls;  // events, images shown, settings stored
    std::vector<tOpenVpn> tunnels;
    bool interfacePresent = false;          // any interface but "ppp0"
    std::vector<std::string> serviceCalls;
    std::vector<int64_t> dialerStartsMs;
    tstPkGeneralMethods methods;
    std::unique_ptr<pk_mobileControl> mc;

    static MobileRig* current;
};
