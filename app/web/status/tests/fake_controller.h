#pragma once
// A controller for the page builders: what each facade answers is a field
// of `fake`, set by each test; what the actions asked for is recorded.
// Log lines reach `fake.log`.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/pk_lang.h"
#include "core/system_state.h"
#include "core/tFrameList.h"
#include "core/tImageChainList.h"
#include "core/tImageInfo.h"
#include "core/tParam.h"
#include "core/tRemoteFileList.h"

namespace webstatustest {

struct tFake {
    tHwConfig hw;
    tServerConn server;
    tSystemState state;
    tMobileConfig mobile;
    tBasicConfig basic;
    tEpdcConfig epdc;
    tPcdiParam pcdi;
    tString schedule;
    uint32_t serial = 0;
    tString operatingMode;
    tString displayCount = "0";
    bool dab = false;

    tString workDir = "/nonexistent/";
    tString sysImgDir = "/nonexistent/Images/";
    tStringList images;
    tStringList systemImages;
    std::vector<tImageInfo> fileConfigs;
    tVhcm vhcm;
    int vhcmActivationTime = 0;
    std::vector<std::pair<tString, tString>> assigned;  // reference, vhcm
    bool remoteListAvailable = true;
    tRemoteFileList remote;
    bool chainsAvailable = true;
    tImageChainList chains;
    bool assignAnswer = true;
    bool removeAnswer = true;

    std::vector<std::string> calls;
    std::vector<std::string> log;
};
extern tFake fake;

tstPkGeneralMethods fakeMethods();

// Puts the fake to its defaults and the log hook in place.
class FakeScope {
public:
    FakeScope();
    ~FakeScope();

private:
    pk_lang lang_{PK_LANG_ENGLISH};
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
inline size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace webstatustest
