#pragma once
// The actions of the sleep section: "/config/sleep.act" stores timed sleep
// and the images shown before sleeping; "/config/addTimSlot.act",
// "/config/removeTimSlot.act" and "/config/timSlot.act" add, remove and
// change awake time slots.  Slots are addressed by position, so the forms
// also send the slot's stored name ("slotName"): a position whose slot has
// another name by now (removed or renamed meanwhile) changes nothing.
#include "webconfig/config_action.h"
#include "webconfig/config_page_calls.h"

class pk_wa_configSleep : public tConfigRightAction {
public:
    explicit pk_wa_configSleep(tstPkGeneralMethods* methods)
        : tConfigRightAction("/config/sleep.act", "/config.html", methods) {}
    void handleAction(const char* query) override;
};

// The three time-slot actions share the store calls.
class tTimeSlotAction : public tConfigRightAction {
protected:
    tTimeSlotAction(const char* path, tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tConfigRightAction(path, "/config.html", methods), calls_(calls) {}
    // The slot at the query's idx when it still has the query's slotName.
    bool addressedSlot(const tWebQuery& query, int* index, tTimeSlot* slot) const;

    webconfig::tConfigPageCalls calls_;
};

class pk_wa_configTimeSlot_Add : public tTimeSlotAction {
public:
    pk_wa_configTimeSlot_Add(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tTimeSlotAction("/config/addTimSlot.act", methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configTimeSlot_Remove : public tTimeSlotAction {
public:
    pk_wa_configTimeSlot_Remove(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tTimeSlotAction("/config/removeTimSlot.act", methods, calls) {}
    void handleAction(const char* query) override;
};

class pk_wa_configTimeSlot_Change : public tTimeSlotAction {
public:
    static constexpr size_t kMaxNameLength = 64;

    pk_wa_configTimeSlot_Change(tstPkGeneralMethods* methods, const webconfig::tConfigPageCalls& calls)
        : tTimeSlotAction("/config/timSlot.act", methods, calls) {}
    void handleAction(const char* query) override;
};
