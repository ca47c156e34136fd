#include "webstatus/status_calls.h"

#include "webcore/pk_web.h"

namespace webstatus {

// The same table the web front asks, so pages built without a front (their
// tests) answer as they would behind one.
bool userHasRight(const tstPkGeneralMethods* methods, const mg_connection* conn, uint32_t mask) {
    return methods && methods->user_hasRight &&
           methods->user_hasRight(pk_web::userId(conn), static_cast<teUserRight>(mask));
}

} // namespace webstatus
