// libFuzzer entry: the event journal's file, events.xml, through its reader
// and back through the writer.
#include <cstddef>
#include <cstdint>

#include "core/events_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<pk_messageEvent> events;
    if (readEventsXml(tString(reinterpret_cast<const char*>(data), size), events)) eventsToXml(events);
    return 0;
}
