/*
 * Builds a test rig around pk_mobileControl: a simulated modem on the board's miniPciExpress line
 * with its device nodes in a temporary directory, and a controller method table and callbacks that
 * answer from the rig's own fields. The link duties go either to the real tMobileLink or to
 * RecordingServices. The table entries and callbacks capture nothing, so they reach the rig only
 * through the static current pointer. The constructor sets that pointer first, and the destructor
 * clears it only after the controller is gone. runUntil and passes drive loop(), and calls filters
 * the recorded duties.
 */
#include "mobile_rig.h"

#include "core/tParam.h"
#include "mobile/mobile_link.h"

// The constructor overwrites this pointer, so a second live rig would take over every callback of
// the first.
MobileRig* MobileRig::current = nullptr;

void RecordingServices::writeDialFile(const tString& dataDevice) { rig_.serviceCalls.push_back("dialFile " + dataDevice); }
void RecordingServices::startDialer(unsigned attempt) {
    rig_.serviceCalls.push_back("startDialer " + std::to_string(attempt));
    rig_.dialerStartsMs.push_back(rig_.nowMs());
    // With connectOnDial, "ppp0" is present from the next networkInterfacePresent query on; tests
    // clear the flag to make a dial that never opens the interface.
    if (rig_.connectOnDial) rig_.ppp0 = true;
}
void RecordingServices::stopDialer() {
    rig_.serviceCalls.push_back("stopDialer");
    // Stopping the dialler drops "ppp0" whatever connectOnDial says.
    rig_.ppp0 = false;
}
// Both ping variants answer from pingOk, so one flag makes every ping check fail.
bool RecordingServices::pingCheckStep() {
    rig_.serviceCalls.push_back("ping");
    return rig_.pingOk;
}
bool RecordingServices::ping(const tString& host) {
    rig_.serviceCalls.push_back("ping " + host);
    return rig_.pingOk;
}
void RecordingServices::linkStopped() { rig_.serviceCalls.push_back("linkStopped"); }
void RecordingServices::checkOpenVpn() { rig_.serviceCalls.push_back("openVpn"); }
void RecordingServices::checkForSms() { rig_.serviceCalls.push_back("sms"); }

MobileRig::MobileRig(modemsim::SimulatedModem::Attachment attachment, modemsim::ModemScript script, bool realLink) {
    // Set before mc is created and before anything below can call back, since the table and the
    // callbacks find the rig only through current.
    current = this;
    modem = std::make_shared<modemsim::SimulatedModem>(attachment, script);
    // A USB modem gets a data node (ttyUSB0) and a control node (ttyUSB2), while a UART modem gets
    // only ttyO5; these are the paths system_getDeviceName hands out.
    if (attachment == modemsim::SimulatedModem::Attachment::Usb)
        modem->placeAt(dir.path() + "/ttyUSB0", dir.path() + "/ttyUSB2");
    else
        modem->placeAt(dir.path() + "/ttyO5", "");
    board.attachLine(gpio.lines().miniPciExpress, modem);
    gpio.init();
    cfg.mobileEna = true;
    cfg.timeSlotActive = true;
    cfg.umtsControl.userEnabled = true;
    cfg.pin = "1234";
    cfg.sigQualityTimeout_s = 30;
    basic.useMobileUart = attachment == modemsim::SimulatedModem::Attachment::Uart;

    methods.getMobileConfig = [](tMobileConfig* out) { *out = current->cfg; };
    methods.getBasicConfig = [](tBasicConfig* out) {
        *out = current->basic;
        return true;
    };
    methods.getHwCfg = [](tHwConfig* out) {
        out->baseRevision = current->baseRevision;
        return true;
    };
    methods.system_getDeviceName = [](const tString& usage, bool, bool) -> tString {
        // Any other usage answers an empty tString.
        if (usage == "mobileData") return current->dir.path() + "/ttyUSB0";
        if (usage == "mobileCntrl") return current->dir.path() + "/ttyUSB2";
        if (usage == "mobileUart") return current->dir.path() + "/ttyO5";
        return tString();
    };
    methods.networkInterfacePresent = [](const tString& name) {
        // Only "ppp0" follows the dialler; every other interface name answers the single
        // interfacePresent flag.
        return name == "ppp0" ? current->ppp0 : current->interfacePresent;
    };
    methods.addDeviceEvent = [](tePkEvent event, const tStringList& args) {
        // Recorded as e.g. "event 3 a,b": the event as its number, then the arguments joined by
        // commas.
        current->controllerCalls.push_back("event " + std::to_string(int(event)) + " " + args.join(","));
        return true;
    };
    methods.getDefaultLogicalDisplay = []() -> uint16_t { return 1; };
    methods.showImageToDisplay = [](const tString& file, uint16_t display, bool, bool, bool, bool, teUpdateSource source,
                                    const tString&) {
        current->controllerCalls.push_back("show " + file + " " + std::to_string(display) + " " + std::to_string(int(source)));
        return true;
    };
    methods.setMobileConfig = [](tMobileConfig* in) {
        // The stored settings replace cfg, so later getMobileConfig calls return what the
        // controller set.
        current->controllerCalls.push_back("setMobileConfig " + in->cfgFileTemplate);
        current->cfg = *in;
    };
    methods.saveConfig = [](const char* reason) {
        current->controllerCalls.push_back(std::string("save ") + reason);
        return true;
    };
    // Every traffic timeout query is answered as expired.
    methods.trafficTimeoutOccured = [] { return true; };
    methods.events_addEvent_ = [](const tString& text, uint16_t type, uint8_t category, tStringList* sub,
                                  const tString&) {
        // Builds "type/category text", plus " [first sub-entry]" when there is one; type 4 and
        // category 0 with "SIM PUK required, UMTS disabled" give "4/0 SIM PUK required, UMTS
        // disabled".
        std::string line = std::to_string(type) + "/" + std::to_string(category) + " " + text;
        if (sub && !sub->empty()) line += " [" + sub->front() + "]";
        current->journal.push_back(line);
    };

    pk_mobileControl::tCallbacks callbacks;
    // Counts the calls and clears both the user enable and SMS, so the tests can see that the
    // controller switched mobile off itself.
    callbacks.disableMobile = [] {
        ++current->disableMobileCalls;
        current->cfg.umtsControl.userEnabled = false;
        current->cfg.smsEnabled = false;
    };
    callbacks.enableMobileData = [] { current->cfg.umtsControl.userEnabled = true; };
    // Reports success only when the gpio line ends up in the requested state.
    callbacks.enableMobileDevice = [](bool on) { return current->gpio.miniPciExpressEnable(on) == on; };
    // Task 0 copies the tunnel out, 1 counts an error, 2 clears the errors, and 3 marks the
    // process and interface gone with pid -1. An unknown task or an index past tunnels fails, and
    // tunnels starts empty, so every call fails until a test adds tunnels.
    callbacks.openVpn = [](int task, unsigned index, tOpenVpn* tunnel) {
        if (index >= current->tunnels.size()) return false;
        tOpenVpn& t = current->tunnels[index];
        switch (task) {
        case 0: *tunnel = t; return true;
        case 1: ++t.errorCount; return true;
        case 2: t.errorCount = 0; return true;
        case 3: t.processRunning = t.interfacePresent = false; t.process = -1; return true;
        default: return false;
        }
    };
    callbacks.openVpn_setState = [](unsigned index, bool process, bool iface, int pid) {
        if (index >= current->tunnels.size()) return false;
        current->tunnels[index].processRunning = process;
        current->tunnels[index].interfacePresent = iface;
        current->tunnels[index].process = pid;
        return true;
    };
    cfg.mobileCfgFile = dir.path() + "/wvdial.conf";
    // The controller calls this factory with itself: realLink selects tMobileLink on that
    // controller, otherwise RecordingServices writes into this rig.
    mc = std::make_unique<pk_mobileControl>(dir.path() + "/", callbacks, &methods, [this, realLink](pk_mobileControl& m) {
        return realLink ? std::unique_ptr<tMobileServices>(new tMobileLink(m))
                        : std::unique_ptr<tMobileServices>(new RecordingServices(*this));
    });
    // What the thread's start does.
    mc->stopMobile("initial", "", false);
}

MobileRig::~MobileRig() {
    // The controller is destroyed while current still points here, so callbacks made during its
    // shutdown still find the rig.
    mc.reset();
    current = nullptr;
}

// The state is checked before each pass, so a rig already in the state returns true without
// looping; after maxPasses passes, the final state decides.
bool MobileRig::runUntil(int state, int maxPasses) {
    for (int i = 0; i < maxPasses; ++i) {
        if (mc->currentState() == state) return true;
        mc->loop();
    }
    return mc->currentState() == state;
}

void MobileRig::passes(int count) {
    for (int i = 0; i < count; ++i) mc->loop();
}

std::vector<std::string> MobileRig::calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : serviceCalls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}
