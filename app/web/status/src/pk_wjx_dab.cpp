#include "pk_wjx_dab.h"

#include <thread>

#include "core/dfi_ovra_log.h"
#include "core/pk_user.h"
#include "core/tParam.h"
#include "dab/dab_metrics.h"
#include "dab/dab_service.h"
#include "dab_codes.h"
#include "json/tJson.h"
#include "web/tWebQuery.h"
#include "webcore/pk_web.h"

namespace {

// The frequency a service was found on; 0 (the whole band) for one the
// list does not know.
uint32_t listedFrequency(const tDabServiceList& list, uint32_t sid, uint32_t cid) {
    for (const tDabService* s : list.services)
        if (s && s->sid == sid && s->cid == cid) return s->frequency;
    return 0;
}

// A service id or component id from the query; 0 when missing, not a
// number or outside 32 bits.
uint32_t idValue(const tWebQuery& q, const char* key) {
    const uint64_t v = q.value(key).toUInt64Def(0);
    return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

tJson serviceObject(const tDabService& s) {
    tJson o;
    o.set("serviceId", static_cast<int64_t>(s.sid));
    o.set("componentId", static_cast<int64_t>(s.cid));
    o.set("ensambleId", static_cast<int64_t>(s.eid));
    o.set("freqIndex", static_cast<int64_t>(s.fIdx));
    o.set("frequency", static_cast<int64_t>(s.frequency));
    o.set("uat", webstatus::dabUserApplications(s));
    o.set("spt", webstatus::dabProgrammeTypeText(s.pty));
    o.set("ASCTy", webstatus::dabAudioComponentText(s.componentFlags));
    o.set("DSCTy", webstatus::dabDataComponentText(s.componentFlags));
    o.set("name", s.name);
    return o;
}

} // namespace

pk_wjx_dab::pk_wjx_dab(pk_proxy* proxy, tstPkGeneralMethods* methods, const webstatus::tDabCalls& calls)
    : tWebAjax("/ajaxDAB"), pk_generic(proxy), methods_(methods), calls_(calls) {}

tString pk_wjx_dab::handleAjax(const char* query, mg_connection* conn) {
    return answer(query, pk_web::userHasRight(conn, rightConfig));
}

tString pk_wjx_dab::answer(const char* query, bool mayChange) {
    if (!query || !methods_) return tString();
    tDabServiceList list;
    if (calls_.serviceList) calls_.serviceList(&list);
    const tWebQuery q(query);

    // The settings as they are before this request's selection: the page
    // sees a new selection in the next answer, once it is stored.
    tDabConfig dab;
    if (methods_->getDabConfig) methods_->getDabConfig(&dab);

    dab_metrics_digital m{};
    m.rssi = 127;
    m.snr = 255;
    m.ficQuality = 255;
    m.cnr = 255;
    m.fibErrorCount = 255;
    m.frequencyIndex = 255;
    m.fftOffset = 127;
    m.cuLevel = 65535;
    if (methods_->dab_getMetrics) methods_->dab_getMetrics(&m);
    m.flags = 0;
    m.valid = 0;

    change(q, mayChange, list);

    tJson a;
    a.set("rssi_dBuV", static_cast<int>(m.rssi));
    a.set("snr_dB", static_cast<int>(m.snr));
    a.set("ficq", static_cast<int>(m.ficQuality));
    a.set("cnr_dB", static_cast<int>(m.cnr));
    a.set("fibErrCnt", static_cast<int>(m.fibErrorCount));
    a.set("curFreq", static_cast<int64_t>(m.frequency));
    a.set("curFreqIdx", static_cast<int>(m.frequencyIndex));
    a.set("fftOffset", static_cast<int>(m.fftOffset));
    a.set("antCap", static_cast<int>(m.antcap));
    a.set("cuLevel", static_cast<int>(m.cuLevel));
    a.set("state", calls_.state ? calls_.state() : tString());
    a.set("currentSid", static_cast<int64_t>(dab.sid));
    a.set("currentCid", static_cast<int64_t>(dab.cid));
    if (q.value("listCyclic") == "1")
        for (const tDabService* s : list.services)
            if (s) a.addToArray("services", serviceObject(*s));
    return a.getJson(false);
}

void pk_wjx_dab::change(const tWebQuery& q, bool allowed, const tDabServiceList& list) {
    const bool scan = q.valueIntDef("scan", 0) != 0;
    const uint32_t sid = idValue(q, "sid"), cid = idValue(q, "cid");
    const bool select = sid != 0 && cid != 0;
    if (!scan && !select) return;
    if (!allowed) {
        dfi_ovra_log("dab : scan or service selection refused: no configuration right");
        return;
    }
    if (scan) {
        dfi_ovra_log("dab : rescan advised (ajax)");
        if (calls_.scan) calls_.scan();
    }
    if (!select || !calls_.selectService) return;
    // After a rescan the service is looked for on the whole band.
    const uint32_t frequency = scan ? 0 : listedFrequency(list, sid, cid);
    // The selection saves the configuration, which needs more stack than a
    // request thread has.
    auto selectService = calls_.selectService;
    std::thread([=] { selectService(sid, cid, frequency); }).join();
}
