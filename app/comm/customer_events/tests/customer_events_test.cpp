/*
 * Checks the rule list through its public calls. It tests held-key and image matching as seen in
 * the captured log, the defaults of key parameters, the dropping of invalid rules and actions, and
 * that a set followed by a get gives back the same JSON text.
 */
#include <gtest/gtest.h>

#include "customer_events/pk_customerEvents.h"
#include "dfi_log_capture.h"
#include "json/tJson.h"

namespace {

tJson parsed(const char* text) {
    tJson json;
    EXPECT_TRUE(json.parse(text));
    return json;
}

tstCusEventData keyData(int key, int kind, uint64_t ms) {
    tstCusEventData data;
    data.key = key;
    data.kind = kind;
    data.duration_ms = ms;
    return data;
}

} // namespace

TEST(CustomerEvents, HeldKeyRuleMatchesOnlyALongerHold) {
    DfiLogCapture log;
    pk_customerEvents events;
    events.setConfig(parsed(R"({"customerEvents":[{"event":0,"param":"7|3|2500","actions":[]}]})"));
    const tstCusEventData held3000 = keyData(7, 3, 3000);
    const tstCusEventData held2000 = keyData(7, 3, 2000);
    const tstCusEventData otherKey = keyData(9, 3, 3000);

    // 3000 ms exceeds the rule's 2500 ms, so this matches; handleEvent still answers false because
    // it runs no action.
    EXPECT_FALSE(events.handleEvent(CUS_EVENT_KEY, &held3000));
    EXPECT_TRUE(log.contains("cEvt: listed event occured (0, 7|3|2500)"));
    log.clear();
    // 2000 ms is too short, key 9 is not the rule's key, and an image event never reaches a key
    // rule, so none of these three logs a line.
    events.handleEvent(CUS_EVENT_KEY, &held2000);
    events.handleEvent(CUS_EVENT_KEY, &otherKey);
    events.handleEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO, &held3000);
    EXPECT_FALSE(log.contains("listed event occured"));
}

TEST(CustomerEvents, KeyParameterPartsFallBackToDefaults) {
    struct Case {
        const char* param;
        const char* written;
    };
    // Empty text takes all defaults, "x" and "y" are not numbers, -5 is not unsigned, and a fourth
    // part is ignored.
    const Case cases[] = {
        {"7|3|2500", "7|3|2500"}, {"", "0|2|1000"},      {"4", "4|2|1000"},
        {"x|1|y", "0|1|1000"},    {"2|3|-5", "2|3|1000"}, {"1|2|3|4", "1|2|3"},
    };
    for (const Case& c : cases) {
        pk_customerEvent_KeyEvent event(c.param);
        EXPECT_EQ(event.getParamStr(), c.written) << c.param;
    }
}

TEST(CustomerEvents, InvalidRulesAndActionsAreDroppedTheRestKept) {
    DfiLogCapture log;
    pk_customerEvents events;
    // Rule 1 has unknown type 5, and rule 3 has no "event" and so type -1; rule 2 is kept but
    // loses its action 7.
    events.setConfig(parsed(R"({"customerEvents":[
        {"event":5,"param":"x","actions":[{"action":0,"delay":1,"param":"a"}]},
        {"event":1,"param":"stop.png","actions":[{"action":7,"delay":1,"param":"a"},
                                                 {"action":1,"delay":2,"param":"ref.png"}]},
        {"param":"no type"}]})"));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(log.contains("cEvt: invalid event 5"));
    EXPECT_TRUE(log.contains("cEvt: invalid event -1"));
    EXPECT_TRUE(log.contains("cEvt: creating event failed"));
    EXPECT_TRUE(log.contains("cEvt: invalid action 7"));

    tJson out;
    events.getConfig(&out);
    // The expected text also fixes the member order getConfig writes: event, param, actions, then
    // action, delay, param.
    EXPECT_EQ(out.getJson(),
              R"({"customerEvents":[{"event":1,"param":"stop.png","actions":[{"action":1,"delay":2,"param":"ref.png"}]}]})");
}

TEST(CustomerEvents, GetAfterSetWritesTheSameRules) {
    const char* text =
        R"({"customerEvents":[{"event":0,"param":"7|3|2500","actions":[{"action":0,"delay":0,"param":"Hallo"}]},)"
        R"({"event":1,"param":"a.png","actions":[]}]})";
    pk_customerEvents events;
    events.setConfig(parsed(text));
    // The "old" member must vanish, since getConfig empties its target first.
    tJson out = parsed(R"({"old":1})");
    events.getConfig(&out);
    EXPECT_EQ(out.getJson(), text);

    // A second set replaces the list.
    events.setConfig(parsed(R"({"customerEvents":[]})"));
    EXPECT_EQ(events.size(), 0u);
}

TEST(CustomerEvents, ImageRuleMatchesTheEqualName) {
    DfiLogCapture log;
    pk_customerEvents events;
    // A rule without "actions" is accepted with none.
    events.setConfig(parsed(R"({"customerEvents":[{"event":1,"param":"a.png"}]})"));
    tstCusEventData data;
    data.image = "b.png";
    events.handleEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO, &data);
    EXPECT_FALSE(log.contains("listed event occured"));
    data.image = "a.png";
    events.handleEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO, &data);
    EXPECT_TRUE(log.contains("cEvt: listed event occured (1, a.png)"));
    // Null data reaches paramMatch, which answers false for it.
    events.handleEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO, nullptr);
}
