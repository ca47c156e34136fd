#pragma once
// The configuration page of the web interface and its actions: one call registers every page,
// form action and AJAX handler of the area with the web server.
#include "core/system_state.h"
#include "webconfig/config_page_calls.h"

class pk_proxy;
class tWebServer;

namespace webconfig {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods,
                   const tConfigPageCalls& calls);

} // namespace webconfig
