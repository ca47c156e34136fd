#pragma once
// The status and content pages of the web interface: one call registers every page,
// form action and AJAX handler of the area with the web server.
#include "core/system_state.h"
#include "webstatus/status_calls.h"

class pk_proxy;
class tWebServer;

namespace webstatus {

void registerPages(tWebServer& server, pk_proxy* owner, tstPkGeneralMethods* methods, const tStatusCalls& calls);

} // namespace webstatus
