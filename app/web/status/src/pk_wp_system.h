#pragma once
// "/system.html": the sign's technical status.  CPU, memory and auxiliary
// controller figures beside the live charts, the e-paper controllers'
// status (every right), volumes, storage, USB devices, image types and the
// thread table (every right), built anew per request.
#include <cstdint>

#include "core/pk_generic.h"
#include "webstatus/status_calls.h"
#include "web/tWebServer.h"

class pk_wp_system : public tWebPage, public pk_generic {
public:
    // methods: the controller's table, which outlives the server.
    pk_wp_system(pk_proxy* proxy, tstPkGeneralMethods* methods, const webstatus::tStatusCalls& calls);

    bool isAllowed(mg_connection*) override { return true; }
    tString page(mg_connection* conn, const char* query) override;

    tString getPageContent(const mg_connection* conn) const;
    // The volume, storage and USB/image-type sections.
    static tString systemSpace();
    static tString systemStorage();
    tString getUsbDevices() const;
    // The page script feeding the charts from "/ajaxSystem", and the
    // thread table for users holding every right.
    static tString getApplicationState(bool everyRight);

    // Decimal units, truncated: "1000 B", "1 kB", "1 MB".  64 bits: the
    // kernel's figures of a larger machine must not wrap.
    static tString sizeStr(uint64_t bytes);
    // "zero" when no exchange was counted, else the shares in percent.
    static tString linkRateText(uint64_t ok, uint64_t timeouts, uint64_t errors);

private:
    tString statusTable() const;
    tString epdcTable() const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this page
    webstatus::tStatusCalls calls_;
};
