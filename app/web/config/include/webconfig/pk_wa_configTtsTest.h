#pragma once
// The speech section's form action "/config/ttsCfg.act": stores the speech
// settings and the volume, restarts the speech engine and saves.  A field
// the form does not send, or a value out of its range, keeps its setting;
// a plus sign in the test text becomes a blank.  The volume is taken
// modulo 256 and kept to 100 at most.  A test text that is too long, a
// voice that is not installed or a sound output the sign does not have
// refuses the whole form with a footer message.
#include "core/system_state.h"
#include "web/tWebServer.h"
#include "webconfig/config_page_calls.h"

class tWebQuery;

class pk_wa_configTtsTest : public tWebAction {
public:
    static constexpr const char* kPath = "/config/ttsCfg.act";
    static constexpr size_t kMaxTestText = 406;

    // methods outlives the action.
    pk_wa_configTtsTest(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tWebAction(kPath, "/config.html#idAncTTS"), methods_(methods), calls_(calls) {}
    bool isAllowed(mg_connection* conn) override;
    void handleAction(const char* query) override;

    // The settings the form leaves; soundIndex is the position of the
    // submitted sound output among the drop-down's options (-1: none) and
    // voices the installed voices.  Why the form is refused, changing
    // nothing; empty when it is taken.
    static tString apply(const tWebQuery& form, int soundIndex, const tStringList& voices,
                         webconfig::tTtsSettings& tts);
    static uint8_t volumeOf(const tWebQuery& form, uint8_t current);

private:
    tstPkGeneralMethods* methods_;  // the controller's table
    webconfig::tConfigPageCalls calls_;
};
