#pragma once
// The two forms of the image tiles that assign an alternative image for
// visually handicapped users to a reference image, or remove that
// assignment.  Both take plain names of files in the work directory only.
#include "core/system_state.h"
#include "web/tWebServer.h"

class pk_wa_imageAssignVhcmImg : public tWebAction {
public:
    explicit pk_wa_imageAssignVhcmImg(tstPkGeneralMethods* methods);
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this action
};

class pk_wa_imageRemoveVhcmAssignement : public tWebAction {
public:
    explicit pk_wa_imageRemoveVhcmAssignement(tstPkGeneralMethods* methods);
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

private:
    tstPkGeneralMethods* methods_;  // the controller's table; outlives this action
};
