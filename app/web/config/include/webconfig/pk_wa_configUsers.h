#pragma once
// The user table's form actions "/config/userAdd.act", "/config/userRemove.act"
// and "/config/userChange.act".  Each needs the configuration right and an
// administrator role, obeys the rules of user_admin.h, saves the
// configuration and returns to the user section.  They answer the request
// themselves: the handler needs the session's user, which the plain form
// handler is not given.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class pk_wa_configUserBase : public tWebAction, public pk_generic {
public:
    static constexpr const char* kTarget = "/config.html#idAncUserMgmt";

    bool isAllowed(mg_connection* conn) override;
    void handleActionPost(mg_connection* conn) override;
    // The configuration right and an administrator role.
    bool allowedFor(int user) const;

protected:
    // methods and calls outlive the action.
    pk_wa_configUserBase(const char* path, pk_proxy* owner, tstPkGeneralMethods* methods,
                         const webconfig::tConfigPageCalls& calls);
    virtual void handle(int requester, const char* query) = 0;
    // The rank of the user's role (roleUser for none).
    uint32_t roleOf(int user) const;
    // The table's rights the user holds.
    uint32_t rightsOf(int user) const;
    void footer(const tString& text) const;
    void save(const char* reason) const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the action
    webconfig::tConfigPageCalls calls_;
};

class pk_wa_configUserAdd : public pk_wa_configUserBase {
public:
    pk_wa_configUserAdd(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configUserBase("/config/userAdd.act", owner, methods, calls) {}
    void handle(int requester, const char* query) override;
};

class pk_wa_configUserRemove : public pk_wa_configUserBase {
public:
    pk_wa_configUserRemove(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configUserBase("/config/userRemove.act", owner, methods, calls) {}
    void handle(int requester, const char* query) override;
};

class pk_wa_configUserChange : public pk_wa_configUserBase {
public:
    pk_wa_configUserChange(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : pk_wa_configUserBase("/config/userChange.act", owner, methods, calls) {}
    void handle(int requester, const char* query) override;
};
