#include "frame_test_page.h"

#include "web/tWebQuery.h"
#include "webcore/pk_web_pages.h"

// "?light" takes the light page script instead of the full one.
tString pk_wp_frameTest::page(mg_connection* conn, const char* query) {
    const bool light = tWebQuery(query ? query : "").valuePresent("light");
    return pk_web_pages::responseHead_(conn, pk_web_pages::hlIndex, {"utils.js"}, {}, true, light) +
           "<div id=\"idFrameTest\">time: <span id=\"idSysTime\"></span><pre id=\"idConsole\"></pre></div>" +
           pk_web_pages::responseTail(methods_, false, conn);
}
