/*
 * Starts the DAB test through the given call, if set, for users with the configuration right.
 */
#include "pk_wa_configDabTest.h"

#include "core/pk_user.h"
#include "webcore/pk_web.h"

bool pk_wa_configDabTest::isAllowed(mg_connection* conn) { return pk_web::userHasRight(conn, rightConfig); }

void pk_wa_configDabTest::handleAction(const char*) {
    if (calls_.renderTest) calls_.renderTest();
}
