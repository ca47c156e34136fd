// libFuzzer entry: a query string sent to the configuration page's DAB+,
// mobile, OpenVPN and speech actions.  Whatever it holds, an accepted form
// names no file outside the work directory and keeps the clamped numbers
// in their ranges.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cfg_structs.h"
#include "core/tParam.h"
#include "kt/safe_name.h"
#include "web/tWebQuery.h"
#include "webconfig/dab_form.h"
#include "webconfig/mobile_form.h"
#include "webconfig/pk_wa_configOpenVpn.h"
#include "webconfig/pk_wa_configTtsTest.h"

namespace {

const tString kWork = "/nonexistent/work";

bool inWork(const tString& path) { return path.empty() || path.compare(0, kWork.size() + 1, kWork + "/") == 0 || path == kWork; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tWebQuery form(bytes.c_str());

    tDabConfig dab;
    if (webconfig::applyDabForm(form, kWork + "/", dab).empty()) {
        if (!dab.script.empty() || !inWork(dab.directory) || !inWork(dab.test)) __builtin_trap();
        if (!dab.outFile.empty() && !kt::isSafeBaseName(dab.outFile)) __builtin_trap();
        if (dab.interval == 0 || dab.timeout == 0) __builtin_trap();
    }

    tMobileConfig mobile;
    mobile.mobileEna = true;
    if (webconfig::applyMobileForm(form, kWork, mobile).empty() && !mobile.cfgFileTemplate.empty()) __builtin_trap();
    const uint16_t interval = webconfig::pingIntervalOf(form);
    const uint8_t trials = webconfig::pingTrialsOf(form);
    if (interval < 10 || interval > 3600 || trials < 1 || trials > 10) __builtin_trap();

    tOpenVpn tunnel;
    if (pk_wa_configOpenVpnSubmit::settingsOf(form, kWork, tunnel).empty())
        for (const tString* f : {&tunnel.caFile, &tunnel.certFile, &tunnel.keyFile, &tunnel.ovpnFile})
            if (!f->empty()) __builtin_trap();  // no file exists in a missing directory

    webconfig::tTtsSettings tts;
    const bool taken = pk_wa_configTtsTest::apply(form, -1, {"anna"}, tts).empty();
    if (taken && (tts.testText.size() > pk_wa_configTtsTest::kMaxTestText ||
                  !(tts.voiceName.empty() || tts.voiceName == "anna")))
        __builtin_trap();
    if (pk_wa_configTtsTest::volumeOf(form, 80) > 100) __builtin_trap();
    return 0;
}
