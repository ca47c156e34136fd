#pragma once
// The text form of the event journal, events.xml: root "events", one
// "event" element per entry with the attributes first, last, id, type, cat,
// occ and refImage, the event text as the element's own text and one
// "subEvent" child per further line.
#include <vector>

#include "kt/tString.h"
#include "protocol/pk_messageEvents.h"

// The whole file for these events, in their order.
tString eventsToXml(const std::vector<pk_messageEvent>& events);

// The complete "event" elements of a file, in file order (an element
// lacking one of the six numeric attributes is skipped); false when the
// text is no XML document.  The list is walked once, so a long file loads
// in linear time.
bool readEventsXml(const tString& text, std::vector<pk_messageEvent>& out);
