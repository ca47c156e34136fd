#pragma once
// The inline scripts of the page frame.  Every page script starts with
// web_start() from the body's onload; the footer poll and the online check
// run from there, and a page's own run_page() last.
#include "kt/tString.h"

class pk_web_js {
public:
    // comm_action and its helpers: the browser side of "/ajaxLuVorn".
    static tString getJCom();
    // checkOnlineState(): marks "idSysTime" while the device stops answering.
    static tString getOnlineInfo();
    // The page script of pages without live figures.
    static tString getJsLight();
    // The page script with the dashboard updater handleResponseContent().
    static tString getJS();
    // The footer's message table, log-collection boxes and once-a-second poll.
    static tString getFooterScript();
};
