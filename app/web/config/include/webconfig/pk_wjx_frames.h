#pragma once
// "/ajaxFrames": the frame editor of the configuration page loads the frame
// layout ({"framedata":"load"}) and stores the complete layout it shows.
// Every session may load; storing needs the configuration right, and a body
// that is no valid layout, or longer than kBodyLimit, changes nothing.  The
// answer is always the layout as it stands afterwards.
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tString.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class tJson;

class pk_wjx_frames : public tWebAjax, public pk_generic {
public:
    // A layout of a few dozen frames; a longer body is refused whole.
    static constexpr size_t kBodyLimit = 16 * 1024;
    static constexpr size_t kMaxNameLength = 64;
    static constexpr uint16_t kRealtimeTimeout_s = 120;
    static constexpr uint16_t kDefaultSize = 64;

    // methods and calls outlive the handler.
    pk_wjx_frames(pk_proxy* owner, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tWebAjax("/ajaxFrames"), pk_generic(owner), methods_(methods), calls_(calls) {}

    tString handleAjax(const char* data, mg_connection* conn) override;

    // The request of user with its body; the answer text.
    tString answer(int user, const tString& body, bool bodyTooLong);
    // The frames a store request asks for; false for a body that is no layout.
    static bool parseLayout(const tJson& request, std::vector<tFrame>* frames);

private:
    tString layout() const;

    tstPkGeneralMethods* methods_;  // the controller's table; outlives the handler
    webconfig::tConfigPageCalls calls_;
};
