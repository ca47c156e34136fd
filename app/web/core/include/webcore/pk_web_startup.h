#pragma once
// The commissioning form of "/startup.html": what identifies one sign
// (serials, e-paper ports, current sensors, LCD, modem, test switches),
// and its commit from "/commit/startup", which stores the form field by
// field and keeps the stored identity where the form sends none that
// fits.  One instance, owned by the web front.  The outcome of the latest
// commit is kept for the wait page, which reports a failed save instead of
// forwarding as if all went well.
#include <mutex>

#include "core/board_identity.h"
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tString.h"

class tEpdcConfig;
struct mg_connection;

// What the form reaches in the controller besides the methods table; each
// call takes the controller's lock itself.
struct tStartupCalls {
    bool (*getIdentity)(tBoardIdentity* out) = nullptr;
    bool (*setIdentity)(const tBoardIdentity& in) = nullptr;
    // False when no display hardware configuration has that name.
    bool (*selectHwConfig)(const tString& name) = nullptr;
    // Asks the controller thread to write the board record.
    void (*saveBid)() = nullptr;
    bool (*savingBid)() = nullptr;
    bool (*bidSaveFailed)() = nullptr;
    // Starts or ends the customer device interface as the settings say.
    void (*pcdiInit)() = nullptr;
    // Re-initialises the e-paper controllers.
    void (*imgConfigChanged)() = nullptr;
};

class pk_web_startup : public pk_generic {
public:
    // methods: the controller's table, which outlives this object.
    pk_web_startup(pk_proxy* owner, tstPkGeneralMethods* methods, const tStartupCalls& calls);

    tString page(const mg_connection* conn);
    static tString getScanMeStuff();
    tString getTestConfig();
    tString getPortConfig(const tEpdcConfig& config);
    // Stores the submitted form (startup_form.h says how each field is
    // read); blocks for the configuration save.
    void handleAction(const char* query);

    // Empty while the latest commit went well so far; otherwise what the
    // wait page shows.  Asked once the board record is no longer being
    // written.
    tString commitFailure() const;
    bool savingBid() const { return calls_.savingBid && calls_.savingBid(); }

private:
    void setOutcome(const tString& failure, bool committed);

    tstPkGeneralMethods* methods_;  // the controller's; outlives this object
    tStartupCalls calls_;
    mutable std::mutex outcomeLock_;
    tString failure_;        // of the latest commit
    bool committed_ = false; // the latest commit stored the form
};
