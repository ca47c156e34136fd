// libFuzzer entry: a customer event rule list as JSON text, set, written
// back and set again (the written list must give the same rules), and an
// event of each type matched against it.
#include <cstddef>
#include <cstdint>

#include "customer_events/pk_customerEvents.h"
#include "json/tJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tJson json;
    if (!json.parse(tString(reinterpret_cast<const char*>(data), size))) return 0;
    pk_customerEvents events;
    events.setConfig(json);
    tJson written;
    events.getConfig(&written);
    pk_customerEvents again;
    again.setConfig(written);
    tJson rewritten;
    again.getConfig(&rewritten);
    if (again.size() != events.size() || rewritten.getJson() != written.getJson()) __builtin_trap();

    tstCusEventData key;
    key.key = 7;
    key.kind = 3;
    key.duration_ms = 3000;
    events.handleEvent(CUS_EVENT_KEY, &key);
    tstCusEventData image;
    image.image = "a.png";
    events.handleEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO, &image);
    return 0;
}
