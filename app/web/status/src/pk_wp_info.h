#pragma once
// "/info.html": which software the sign runs (the version table), the
// release notes, the device's serial number and the self-information
// image.  Every logged-in user may open it; the self-information image,
// which the sign shows on its display, is offered to those who may show
// images (the right its command needs).
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wp_info : public tWebPage {
public:
    using tSerial = uint32_t (*)();
    // methods: the controller's table, which outlives the server.
    pk_wp_info(tstPkGeneralMethods* methods, tSerial serial)
        : tWebPage("/info.html"), methods_(methods), serial_(serial) {}

    bool isAllowed(mg_connection*) override { return true; }
    tString page(mg_connection* conn, const char* query) override;
    tString getPageContent(bool offerSelfInfo) const;

private:
    tstPkGeneralMethods* methods_;
    tSerial serial_;
};
