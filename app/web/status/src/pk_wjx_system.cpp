#include "pk_wjx_system.h"

#include <sys/sysinfo.h>

#include <cstdint>

#include "json/tJson.h"
#include "kt/tProcessState.h"
#include "webstatus/status_calls.h"

namespace {

tString percent(float share) { return tString::sprintfmt("%.02f", static_cast<double>(share) * 100.0); }

tJson threadObject(const tThreadStat& t) {
    const uint64_t minLoop = t.minLoopTimeMs == static_cast<uint64_t>(INT64_MAX) ? 0 : t.minLoopTimeMs & 0xffffffffu;
    tJson o;
    o.set("name", t.name);
    o.set("pid", t.threadId);
    o.set("state", t.state);
    o.set("load", percent(t.load));
    o.set("avgLoad", percent(t.avgLoad));
    o.set("loopCnt", tString::fromUInt(t.loopCount));
    o.set("minLoopTime", tString::fromUInt(minLoop));
    o.set("maxLoopTime", tString::fromUInt(t.maxLoopTimeMs));
    // Only some threads count the memory they hold; the others have no figure.
    o.set("memCons", t.memoryReported ? tString::fromUInt(t.memoryBytes) : tString("-"));
    return o;
}

} // namespace

tString pk_wjx_system::handleAjax(const char*, mg_connection* conn) {
    return answer(webstatus::userHasRight(methods_, conn, webstatus::kEveryRight));
}

// The page parses the answer as JSON (it is never evaluated), so every
// name and text is a JSON string, quoted and escaped by the JSON writer.
tString pk_wjx_system::answer(bool everyRight) const {
    if (methods_ && methods_->proc_refreshProcessState) methods_->proc_refreshProcessState();
    tSystemState state;
    if (methods_ && methods_->getSystemState) methods_->getSystemState(&state);

    tJson out;
    tJson threads = tJson::array();
    if (everyRight && methods_ && methods_->proc_getThreadState) {
        tThreadStat thread;
        for (uint32_t i = 0; methods_->proc_getThreadState(i, &thread); ++i)
            threads.addToArray(nullptr, threadObject(thread));
    }
    out.set("threads", threads);
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        const uint32_t power =
            state.voltage1_mV * state.current1_mA / 1000 + state.voltage2_mV * state.current2_mA / 1000;
        out.set("cpu", tString::fromUInt(state.cpuLoad));
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;  // 1 on the sign's board
        out.set("freeRam", tString::fromUInt(uint64_t(info.freeram) * unit / 1000000));
        out.set("power", tString::fromUInt(power));
    }
    const uint32_t appRam = methods_ && methods_->getApplicationRam ? methods_->getApplicationRam() : 0;
    out.set("appRam", tString::fromUInt(appRam / 1000000));
    static const char* const axes[] = {"ax", "ay", "az", "gx", "gy", "gz"};
    tJson gyro;
    for (unsigned i = 0; i < tSystemState::kAxes; ++i) gyro.set(axes[i], static_cast<double>(state.motion[i]));
    out.set("gyro", gyro);
    // The scale of the RAM chart: the whole RAM (after the members above,
    // whose order readers of the answer know).
    if (info.totalram)
        out.set("totalRam", tString::fromUInt(uint64_t(info.totalram) * (info.mem_unit ? info.mem_unit : 1) / 1000000));

    // The server adds the braces around the members.
    const tString text = out.getJson(false);
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : tString();
}
