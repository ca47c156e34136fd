#include "webcore/pk_ajax.h"

#include "json/tJson.h"
#include "web/mg_session.h"

namespace {

// The polls of the footer and the home page change nothing; every other
// command may, so a page of another site must not send one.
bool isPoll(const tString& action) { return action == "ftrComm" || action == "getIndex"; }

} // namespace

tString pk_ajax::handleAjax(const char* query, mg_connection* conn) {
    bool tooLong = false;
    const tString body = tWebServer::getPostContent(conn, kBodyLimit, &tooLong);
    tJson request;
    tJson reply;
    // A cut or broken body is never half understood: it gets the empty answer.
    if (tooLong || !request.parse(body) || !request.isObject()) return reply.getJson(false);
    if (!isPoll(request.getString("action")) && !tWebServer::sameOrigin(conn)) return reply.getJson(false);
    if (callback_) callback_(request, reply, mg_session_getUserId(conn), query ? query : "", conn);
    return reply.getJson(false);
}
