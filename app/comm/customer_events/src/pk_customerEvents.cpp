/*
 * Builds the rule list from JSON, writes it back, and checks incoming key or image events against
 * it. setConfig clears the list, then, for each rule, makes an event from its type and parameter
 * and fills in its actions. Only then does it add the event under lock_, so handleEvent and
 * getConfig never see an event whose actions are still being added. getConfig holds lock_ while
 * writeActions takes each event's actionsLock_.
 */
#include "customer_events/pk_customerEvents.h"

#include "core/dfi_ovra_log.h"
#include "json/tJson.h"

namespace {

constexpr int kDefaultKey = 0;
constexpr int kDefaultKind = 2;
constexpr uint64_t kDefaultTime_ms = 1000;
// The kind of a key event held down; its rules also compare the duration.
constexpr int kKindHeld = 3;
// A rule list comes from outside: more rules or actions than a sign could
// use are cut off, so a hostile list cannot keep the parser busy.
constexpr int kMaxRules = 256;
constexpr int kMaxActions = 32;

// Returns fallback when the member is missing, is not an integer, or lies outside int range.
// setConfig passes -1, so a rule without "event" is logged as "invalid event -1" and an action
// without "delay" gets delay -1.
int memberInt(const tJson& json, const char* key, int fallback) {
    int64_t value = 0;
    if (!json.getInt(key, value) || value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int>(value);
}

// Unknown types are logged and answered with null, which setConfig skips.
std::unique_ptr<pk_customerEvent> createEvent(int type, const tString& param) {
    switch (type) {
    case CUS_EVENT_KEY: return std::make_unique<pk_customerEvent_KeyEvent>(param);
    case CUS_EVENT_AFTER_IMG_UPDATE_TO: return std::make_unique<pk_customerEvent_AfterImgUpdateTo>(param);
    default: dfi_ovra_log("cEvt: invalid event %d", type); return nullptr;
    }
}

std::unique_ptr<pk_customerAction> createAction(int type, int delay, const tString& param) {
    switch (type) {
    case CUS_ACTION_PLAY_TTS: return std::make_unique<pk_customerAction_playTts>(delay, param);
    case CUS_ACTION_PLAY_TTS_FROM_REF_IMG: return std::make_unique<pk_customerAction_playTtsFromRefImg>(delay, param);
    default: dfi_ovra_log("cEvt: invalid action %d", type); return nullptr;
    }
}

} // namespace

void pk_customerEvent::addAction(std::unique_ptr<pk_customerAction> action) {
    tLockGuard guard(actionsLock_, "cEvt");
    actions_.push_back(std::move(action));
}

void pk_customerEvent::writeActions(tJson* out) const {
    tLockGuard guard(actionsLock_, "cEvt");
    for (const auto& action : actions_) {
        tJson item;
        item.set("action", static_cast<int>(action->type()));
        item.set("delay", action->delay());
        item.set("param", action->getParamStr());
        out->addToArray(nullptr, item);
    }
}

pk_customerEvent_KeyEvent::pk_customerEvent_KeyEvent(const tString& param) : pk_customerEvent(CUS_EVENT_KEY) {
    tStringList parts;
    // Parts after the third are ignored, so "1|2|3|4" reads as key 1, kind 2, time 3.
    parts.separateString(param, "|", true);
    if (parts.size() > 0) key_ = parts[0].toIntDef(kDefaultKey);
    if (parts.size() > 1) kind_ = parts[1].toIntDef(kDefaultKind);
    // toUInt64Def takes the default for text that is not an unsigned number, so "2|3|-5" keeps
    // 1000 ms.
    if (parts.size() > 2) time_ms_ = parts[2].toUInt64Def(kDefaultTime_ms);
}

tString pk_customerEvent_KeyEvent::getParamStr() const {
    return tString::fromInt(key_) + "|" + tString::fromInt(kind_) + "|" + tString::fromUInt(time_ms_);
}

bool pk_customerEvent_KeyEvent::paramMatch(const tstCusEventData* data) const {
    if (!data || data->key != key_ || data->kind != kind_) return false;
    // Only a held key compares the duration, and strictly: a 2500 ms rule matches a 3000 ms hold
    // but not one of 2500 or 2000 ms. Other kinds match on key and kind alone, and null data never
    // matches.
    return kind_ != kKindHeld || data->duration_ms > time_ms_;
}

bool pk_customerEvent_AfterImgUpdateTo::paramMatch(const tstCusEventData* data) const {
    return data && data->image == image_;
}

pk_customerEvents::pk_customerEvents() {
    dfi_ovra_log("cEvt: start customer event handler");
    dfi_ovra_log("cEvt: start customer event handler ... o.k.");
}

pk_customerEvents::~pk_customerEvents() { clear(); }

bool pk_customerEvents::setConfig(const tJson& json) {
    // The old rules go first and failing rules are skipped, so the new list holds only the valid
    // rules of json, in their order.
    clear();
    int count = json.arraySize("customerEvents");
    // Rules after the 256th are never read.
    if (count > kMaxRules) {
        dfi_ovra_log("cEvt: %d rules, only the first %d are kept", count, kMaxRules);
        count = kMaxRules;
    }
    for (int i = 0; i < count; ++i) {
        tJson rule;
        if (!json.arrayItem("customerEvents", i, rule)) continue;
        std::unique_ptr<pk_customerEvent> event = createEvent(memberInt(rule, "event", -1), rule.getString("param"));
        if (!event) {
            dfi_ovra_log("cEvt: creating event failed");
            continue;
        }
        int actions = rule.arraySize("actions");
        if (actions > kMaxActions) {
            dfi_ovra_log("cEvt: %d actions, only the first %d are kept", actions, kMaxActions);
            actions = kMaxActions;
        }
        for (int a = 0; a < actions; ++a) {
            tJson item;
            if (!rule.arrayItem("actions", a, item)) continue;
            std::unique_ptr<pk_customerAction> action =
                createAction(memberInt(item, "action", -1), memberInt(item, "delay", -1), item.getString("param"));
            // An invalid action was already logged by createAction; it is dropped here, but its
            // rule is kept.
            if (action) event->addAction(std::move(action));
        }
        // lock_ is taken once per rule, so a concurrent reader can see the first rules before the
        // later ones are added.
        tLockGuard guard(lock_, "cEvt");
        events_.push_back(std::move(event));
    }
    return true;
}

bool pk_customerEvents::getConfig(tJson* json) const {
    *json = tJson();
    tJson list = tJson::array();
    {
        tLockGuard guard(lock_, "cEvt");
        for (const auto& event : events_) {
            tJson rule;
            rule.set("event", static_cast<int>(event->type()));
            rule.set("param", event->getParamStr());
            tJson actions = tJson::array();
            event->writeActions(&actions);
            rule.set("actions", actions);
            list.addToArray(nullptr, rule);
        }
    }
    json->set("customerEvents", list);
    return true;
}

bool pk_customerEvents::handleEvent(teCustomerEvent type, const tstCusEventData* data) const {
    // Every rule of the given type is asked, so several can match one event and each logs its own
    // line. The result never depends on the rules.
    tLockGuard guard(lock_, "cEvt");
    for (const auto& event : events_) {
        if (event->type() != type || !event->paramMatch(data)) continue;
        dfi_ovra_log("cEvt: listed event occured (%d, %s)", static_cast<int>(type), event->getParamStr().c_str());
    }
    return false;
}

void pk_customerEvents::clear() {
    tLockGuard guard(lock_, "cEvt");
    events_.clear();
}

size_t pk_customerEvents::size() const {
    tLockGuard guard(lock_, "cEvt");
    return events_.size();
}
