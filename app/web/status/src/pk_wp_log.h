#pragma once
// "/log.html": the log, configuration and journal files for download (every
// file of the work directory with "show all files"; the files kept in the
// temporary directory while images are kept there), and the buttons that
// clear the logs and collect them into one package.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wp_log : public tWebPage, public pk_generic {
public:
    // methods: the controller's table, which outlives the server; tmpDir:
    // the directory the web front serves as "/log/tmp/".
    pk_wp_log(pk_proxy* proxy, tstPkGeneralMethods* methods, const tString& tmpDir);

    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;
    tString getPageContent(const mg_connection* conn) const;

private:
    tstPkGeneralMethods* methods_;
    tString tmpDir_;  // ends with "/"
};
