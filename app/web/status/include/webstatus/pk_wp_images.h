#pragma once
// The images page "/images.html": upload, tiles of the work files and the
// system images, remote files and image chains.  Every change is a JSON
// command or a form action; the page itself only reads.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tString.h"
#include "web/tWebServer.h"

class tBasicConfig;
class tFrameList;
class tVhcm;

class pk_wp_images : public tWebPage, public pk_generic {
public:
    pk_wp_images(pk_proxy* owner, tstPkGeneralMethods* methods);

    bool isAllowed(mg_connection* conn) override;
    tString page(mg_connection* conn, const char* query) override;

    tString getPageContent(mg_connection* conn);
    // The tiles of fileList (bare names), three to a row; systemFlag: the
    // names are system images.
    tString getWorkFiles(mg_connection* conn, const tFrameList& frameList, const tBasicConfig& basicConfig,
                         const tVhcm& vhcm, const tStringList& fileList, bool systemFlag);
    tString remoteImageList(const tFrameList& frameList);
    tString imageChains();

private:
    tString vhcmForm(const tString& name, const tStringList& fileList);

    tstPkGeneralMethods* methods_;  // the controller's table; outlives this page
};
