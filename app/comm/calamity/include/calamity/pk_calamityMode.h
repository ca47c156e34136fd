#pragma once
// Calamity mode: while an alarm broadcast over DAB runs, the sign shows a
// warning picture made from the configured SVG template, speaks the warning
// every 60 s and pauses the modem and the customer interface.  Journaline
// notifications (and the web test) start and end it by their titles; the
// "calamityMode" thread takes the latest one every 100 ms.
#include <atomic>

#include "core/cfg_structs.h"
#include "core/system_state.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "kt/tThread.h"
#include "kt/tTime.h"

class pk_calamityMode : public tThread {
public:
    enum teCalamityModeState : int { CAL_OFF = 0, CAL_NORMAL = 1, CAL_CALAMITY = 2 };

    // methods is the controller's table and outlives this object.  The
    // thread is started by the owner (start()).
    explicit pk_calamityMode(tstPkGeneralMethods* methods);
    ~pk_calamityMode() override;

    // Replaces the pending notification; any thread.  Of two within one
    // pass only the later is seen.
    void addNotification(const tString& title, const tString& body);
    int state() const { return state_.load(); }

    // One pass without the idle period.
    void step();

protected:
    int loop() override;

private:
    int parseIo(const tCalamityModeConfig& settings);
    void stm(bool enabled, int request, const tCalamityModeConfig& settings);
    void enter(const tCalamityModeConfig& settings);
    void leave();
    // The warning picture in the work directory; empty when none was written.
    tString writeWarningPicture(const tCalamityModeConfig& settings);
    void raise(tePkEvent event, const char* argument);
    void journal(const char* text);

    tCriticalSection lock_{"calMode"};
    tString title_;  // guarded by lock_
    tString body_;   // guarded by lock_
    std::atomic<int> state_{CAL_OFF};
    // Calamity-mode thread only.
    tString warning_;
    tTimeout speech_{tTimeout::SECONDS};
    tstPkGeneralMethods* methods_;  // the controller's table, lives longer than this object
};
