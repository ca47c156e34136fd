/*
 * Event records and the events request and reply. The reply keeps its events in arrival order in a
 * deque of at most kMaxEvents. Adding to a full list drops the oldest event, after reporting it
 * through onDelete_ with owner_. sort reorders the list by first or last time, and getEvent reads
 * by position, so positions change after a sort or a drop.
 */
#include "protocol/pk_messageEvents.h"

#include <algorithm>

const char* pk_messageEvent::typeName(unsigned type) {
    static const char* const names[] = {"inv.", "GEN", "EPDC", "DAB", "MOBILE", "CON", "KELOS"};
    // Types past the table, for example 7 with its seven names, give "unknown".
    return type < sizeof names / sizeof names[0] ? names[type] : "unknown";
}

void pk_messageEvent::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "first", 1, first);
    pk_field(v, 2, "last", 1, last);
    pk_field(v, 3, "id", 1, id);
    pk_field(v, 4, "type", 1, type);
    pk_field(v, 5, "text", 1, text);
    pk_field(v, 6, "cat", 1, cat);
    v.textListField(7, "subEvents", 2, subEvents, kMaxSubEvents);
    pk_field(v, 8, "occ", 1, occ);
    pk_field(v, 9, "refImage", 3, refImage);
}

void pk_messageEventsReq::fields(pk_fieldVisitor& v) { pk_field(v, 1, "task", 1, task_); }

pk_messageEvent* pk_messageEventsRsp::addEvent(uint32_t first, uint32_t last, uint32_t id, uint16_t type,
                                               const tString& text, uint8_t cat, const tStringList* subEvents,
                                               uint32_t occ, const tString& refImage) {
    if (events_.size() >= kMaxEvents) {
        // The callback runs before pop_front, while the dropped event is still in the list.
        if (onDelete_) onDelete_(owner_, &events_.front());
        events_.pop_front();
    }
    pk_messageEvent e;
    e.first = first;
    e.last = last;
    e.id = id;
    e.type = type;
    e.text = text;
    e.cat = cat;
    if (subEvents) e.subEvents = *subEvents;
    e.occ = occ;
    e.refImage = refImage;
    events_.push_back(std::move(e));
    return &events_.back();
}

pk_messageEvent* pk_messageEventsRsp::getEvent(unsigned index) {
    return index < events_.size() ? &events_[index] : nullptr;
}

void pk_messageEventsRsp::sort(int criterion) {
    // 0 sorts by first time newest first, 1 by first time oldest first, and 2 and 3 likewise by
    // last time; other values leave the order as it is. The stable sort keeps equal times in their
    // earlier order.
    if (criterion < 0 || criterion > 3) return;
    const bool byFirst = criterion < 2;
    const bool newestFirst = criterion % 2 == 0;
    std::stable_sort(events_.begin(), events_.end(), [&](const pk_messageEvent& a, const pk_messageEvent& b) {
        const uint32_t ta = byFirst ? a.first : a.last;
        const uint32_t tb = byFirst ? b.first : b.last;
        return newestFirst ? ta > tb : ta < tb;
    });
}

const char* pk_messageEventsRsp::categoryColor(unsigned level) {
    static const char* const colors[] = {"#FF9999", "#FFE680", "#C8F0C8"};
    // Levels past the table give an empty string.
    return level < sizeof colors / sizeof colors[0] ? colors[level] : "";
}

bool pk_messageEventsRsp::getEvent(pk_messageEvent& out, unsigned index) const {
    if (index >= events_.size()) return false;
    out = events_[index];
    return true;
}

void pk_messageEventsRsp::setFrom(const pk_messageEventsRsp& other) {
    if (&other == this) return;
    // Only the events and the task are copied; onDelete_ and owner_ stay those of this object.
    events_ = other.events_;
    task_ = other.task_;
}

void pk_messageEventsRsp::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "task", 1, task_);
    pk_field(v, 2, "events", 1, events_, kMaxEvents);
}
