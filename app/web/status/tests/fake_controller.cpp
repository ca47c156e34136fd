/*
 * Backs the page tests with one global fake. Every facade lambda from fakeMethods reads its answer
 * from a field of fake at call time, so a test may set fields after the methods are built. The
 * action-side lambdas append what they were asked to fake.calls. FakeScope resets fake and routes
 * log output into fake.log, so it must be built before a test sets any field, since its
 * constructor overwrites them all.
 */
#include "fake_controller.h"

namespace webstatustest {

tFake fake;

namespace {

// vsnprintf cuts lines longer than the 2048-byte buffer to 2047 characters plus the terminator
// before they are kept.
void captureLog(const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    fake.log.push_back(text);
}

// Scans the (reference, vhcm) pairs and returns the other half of the first match, or an empty
// string if none matches. With {ref.png, alt.png}, looking up alt.png for its reference gives
// ref.png, and looking up ref.png for its vhcm image gives alt.png.
tString assignedTo(const tString& name, bool wantReference) {
    for (const auto& a : fake.assigned) {
        if (wantReference && a.second == name) return a.first;
        if (!wantReference && a.first == name) return a.second;
    }
    return tString();
}

} // namespace

FakeScope::FakeScope() {
    fake = tFake();
    dfi_ovra_log_init(captureLog);
}

FakeScope::~FakeScope() { dfi_ovra_log_init(nullptr); }

tstPkGeneralMethods fakeMethods() {
    tstPkGeneralMethods m;
    // The comma expression assigns the fake value to *out and then yields true, so this getter and
    // the others written the same way always succeed.
    m.getHwCfg = [](tHwConfig* out) { return *out = fake.hw, true; };
    m.srvConn_get = [](tServerConn* out) { *out = fake.server; };
    m.getSystemState = [](tSystemState* out) { *out = fake.state; };
    m.getMobileConfig = [](tMobileConfig* out) { *out = fake.mobile; };
    m.getBasicConfig = [](tBasicConfig* out) { return *out = fake.basic, true; };
    m.getEpdcConfig = [](tEpdcConfig* out) { *out = fake.epdc; };
    m.pcdi_getCfg = [](tPcdiParam* out) { *out = fake.pcdi; };
    m.getCurrentSchedule = [] { return fake.schedule; };
    m.getDeviceSerial = [] { return fake.serial; };
    m.getKeyUsageStr = [](tePkUserInterface key) { return tString("usage " + tString::fromInt(key)); };
    // Only three names are known. dabEnabled answers "1" when set and an empty string otherwise,
    // as do all unknown names.
    m.getParamByStr = [](const tString& name) {
        if (name == "operatingModeName") return fake.operatingMode;
        if (name == "logicalDisplayCount") return fake.displayCount;
        if (name == "dabEnabled") return fake.dab ? tString("1") : tString();
        return tString();
    };
    m.workDir = []() -> const tString& { return fake.workDir; };
    m.sysImgDir = []() -> const tString& { return fake.sysImgDir; };
    m.listAvailableImages = [](bool) { return fake.images; };
    m.listSystemImages = [] { return fake.systemImages; };
    // Always lists the same two frames, whole as 0 and top as 1, and returns that count, whatever
    // the flag.
    m.getFrameList = [](tFrameList* out, bool) {
        out->add("whole", 0);
        out->add("top", 1);
        return 2;
    };
    m.getDefaultLogicalDisplay = []() -> uint16_t { return 1; };
    m.getVhcm = [](tVhcm* out) { return *out = fake.vhcm, true; };
    m.get_globalInt = [](teCfgVlaueInt) { return fake.vhcmActivationTime; };
    m.getFileConfig = [](const tString& file, tImageInfo* out) {
        for (const tImageInfo& info : fake.fileConfigs)
            if (info.name == file) return *out = info, true;
        return false;
    };
    m.getAssignedReferenceImage = [](const tString& name) { return assignedTo(name, true); };
    m.getAssignedVhcmImage = [](const tString& name) { return assignedTo(name, false); };
    // The list is copied into *out even when the availability flag returned is false.
    m.getRemoteImageList = [](tRemoteFileList* out) { return *out = fake.remote, fake.remoteListAvailable; };
    m.getImageChainList = [](tImageChainList* out) { return *out = fake.chains, fake.chainsAvailable; };
    m.assignImageToRefImage = [](const tString& reference, const tString& vhcm) {
        fake.calls.push_back("assign " + reference + " " + vhcm);
        return fake.assignAnswer;
    };
    m.removeVhcmAssignement = [](const tString& reference) {
        fake.calls.push_back("remove " + reference);
        return fake.removeAnswer;
    };
    m.saveConfig = [](const char* reason) {
        fake.calls.push_back(std::string("save ") + reason);
        return true;
    };
    return m;
}

} // namespace webstatustest
