// The program's version and the versions of the libraries it runs with, as
// the status pages and the log collection list them.
#include <cstdio>

#include "CLayout.h"
#include "aux/pk_auxCntrl.h"
#include "dab/tDAB.h"
#include "facade.h"
#include "gesture.h"
#include "kt/version.h"
#include "pk_boardId.h"
#include "pk_networkConfig.h"
#include "refresh/pk_platform.h"
#include "tPicoTts.h"
#include "tImage.h"
#include "tSteca.h"

namespace {

constexpr const char* kAppVersion = "2.39.0.1933 - REL 94";
constexpr const char* kAppBuild = "Mar 20 2024 - 08:50:29";
constexpr const char* kPcdiVersion = "1.21";
constexpr const char* kGpioVersion = "1.1.1.8";
constexpr const char* kPngVersion = "1.6.39";

// Libraries that report their version as one number, major x 10000 +
// minor x 100 + patch.
tString numberedVersion(long version) {
    if (version < 0) return tString::fromInt(version);
    return tString::sprintfmt("%ld.%ld.%ld", version / 10000, version / 100 % 100, version % 100);
}

// The rows of the long form between the application and the auxiliary
// controller; epdc is the e-paper controller library's version, empty
// without the refresh engine.
void appendLongRows(tVersionTable& rows, const tString& epdc) {
    rows.push_back({"app.", "part.pcdi", kPcdiVersion});
    if (!epdc.empty()) rows.push_back({"lib.", "epdc", epdc});
    rows.push_back({"lib.", "kt", kt::version()});
    rows.push_back({"lib.", "dab", tDAB::version()});
    rows.push_back({"lib.", "solarCharger", tSteca::version()});
    rows.push_back({"lib.", "boardId", numberedVersion(pk_boardId::bid_version())});
    rows.push_back({"lib.", "image", tImage::version()});
    rows.push_back({"lib.", "networkConfig", numberedVersion(pk_networkConfig::version())});
    rows.push_back({"lib.", "gesture", numberedVersion(gesture::version())});
    rows.push_back({"lib.", "tts", tPicoTts::version()});
    rows.push_back({"lib.", "gpio", kGpioVersion});
    rows.push_back({"lib.", "layout", CLayout::version()});
    rows.push_back({"lib.", "png", kPngVersion});
}

} // namespace

tVersionTable pk_proxy::versionInformation(bool shortForm) {
    tVersionTable rows;
    if (!pProxy_save.load()) return rows;
    tEnvironment environment;
    if (!shortForm) {
        getSysEnv(&environment);
        rows.push_back({"sys.", "kernel", environment.kernelRelease});
    }
    rows.push_back({"app.", "core", tString::sprintfmt("%s (%s)", kAppVersion, kAppBuild)});
    if (!shortForm)
        appendLongRows(rows, reach(&pk_proxy::platform_, tString(), [](pk_platform& p) { return p.epdcVersion(); }));
    reachVoid(&pk_proxy::auxCntrl_, [&](pk_auxCntrl& a) { rows.push_back({"aux.", "luRadio", a.radioVersion()}); });
    return rows;
}

tString pk_proxy::getVersion(tePkVersion which) {
    if (!pProxy_save.load()) return tString();
    if (which == PK_VERSION_APPLICATION) return kAppVersion;
    if (which == PK_VERSION_AUX_FIRMWARE)
        return reach(&pk_proxy::auxCntrl_, tString(), [](pk_auxCntrl& a) { return a.firmwareVersion(); });
    return tString();
}
