/*
 * Handles the sleep form and the time slot forms. The sleep handler updates the fallback images
 * and flags and the user sleep option, then saves. The time slot actions add, remove or change
 * slots by index. Remove and change first check through addressedSlot that the index still names
 * the slot the page showed.
 */
#include "webconfig/pk_wa_configSleep.h"

#include "core/cfg_structs.h"
#include "core/dfi_ovra_log.h"
#include "core/tFrameList.h"
#include "core/tParam.h"

void pk_wa_configSleep::handleAction(const char* query) {
    if (!query || !methods_->getFallbackConfig || !methods_->setFallbackConfig || !methods_->getFrameList) return;
    const tWebQuery q(query);
    tFallbackConfig fallback;
    methods_->getFallbackConfig(&fallback);
    tFrameList frames;
    methods_->getFrameList(&frames, true);
    // An unknown image is reported, but the remaining sleep settings are still stored.
    if (!webconfig::takeImages(q, "dua", frames.count(), methods_->listAvailableImages, &fallback.sleepImages))
        footer("sleep: unknown image ignored");
    fallback.sleepFbEna = q.checkboxChecked("cfgSleepFbEna");
    methods_->setFallbackConfig(&fallback);
    // The user option is changed only when both callbacks exist, and it is saved together with the
    // fallback config.
    if (methods_->sleep_getOptions && methods_->sleep_setOptions) {
        tstSleepOpt options = methods_->sleep_getOptions();
        options.userEnabled = q.checkboxChecked("cfgSleepUserEna");
        methods_->sleep_setOptions(options);
    }
    save("web: sleep cfg");
}

// Fills index and slot and returns true only when the index is valid and the slot there still has
// the name the page sent. This catches a list that shifted between showing the page and submitting
// it.
bool tTimeSlotAction::addressedSlot(const tWebQuery& query, int* index, tTimeSlot* slot) const {
    *index = query.valueIntDef("idx", -1);
    if (*index < 0 || !calls_.timeSlotGet || !calls_.timeSlotGet(static_cast<unsigned>(*index), slot)) {
        dfi_ovra_log("wCnf: invalid timeslot index %i", *index);
        return false;
    }
    if (slot->name() != query.value("slotName")) {
        dfi_ovra_log("wCnf: timeslot %i is no longer \"%s\"", *index, query.value("slotName").c_str());
        footer("the time slot was changed meanwhile; please try again");
        return false;
    }
    return true;
}

void pk_wa_configTimeSlot_Add::handleAction(const char*) {
    if (!calls_.timeSlotAdd) return;
    dfi_ovra_log("wCnf: add new time slot");
    // A false result is taken as the slot limit being reached, and nothing is saved.
    if (!calls_.timeSlotAdd(tTimeSlot("new timeSlot", 0, 0, false, false))) {
        footer("no further time slot possible");
        return;
    }
    save("timeslot add");
}

void pk_wa_configTimeSlot_Remove::handleAction(const char* query) {
    if (!query || !calls_.timeSlotRemove) return;
    const tWebQuery q(query);
    int index = -1;
    tTimeSlot slot;
    if (!addressedSlot(q, &index, &slot)) return;
    calls_.timeSlotRemove(static_cast<unsigned>(index));
    dfi_ovra_log("wCnf: remove time slot (%i)", index);
    save("timeslot remove");
}

void pk_wa_configTimeSlot_Change::handleAction(const char* query) {
    if (!query || !calls_.timeSlotSet) return;
    const tWebQuery q(query);
    int index = -1;
    tTimeSlot slot;
    if (!addressedSlot(q, &index, &slot)) return;
    // The name is trimmed first, so one made only of spaces counts as empty.
    const tString name = q.value("name").trim();
    if (name.empty() || name.size() > kMaxNameLength) {
        footer("invalid time slot name");
        return;
    }
    tBasicConfig basic;
    // If the basic config cannot be read, its defaults decide whether the DAB box is read.
    if (!methods_->getBasicConfig || !methods_->getBasicConfig(&basic)) basic = tBasicConfig();
    // Without DAB the page offers no DAB box: the stored bit stays.
    const bool dab = basic.dabEna ? q.checkboxChecked("dab") : (slot.activity() & tTimeSlot::ACT_DAB) != 0;
    const bool mobile = q.checkboxChecked("mobile");
    slot.setName(name);
    // The stored start and stop times are handed in with each field.
    slot.setTimes(webconfig::submittedDayTime(q, "STA", slot.start()), webconfig::submittedDayTime(q, "STO", slot.stop()));
    slot.setActivity(dab, mobile);
    // A refused set returns without a message and without saving.
    if (!calls_.timeSlotSet(static_cast<unsigned>(index), slot)) return;
    dfi_ovra_log("wCnf: change time slot (%s, %i, start: %i, stop: %i, dab+: %u, mobile: %u)", name.c_str(), index,
                 static_cast<int>(slot.start()), static_cast<int>(slot.stop()), dab ? 1u : 0u, mobile ? 1u : 0u);
    save("timeslot cfg");
}
