#pragma once
// The event journal as the protocol carries it: the server's events request
// (send or remove) and the events reply, which is also the device's
// in-memory journal container.
#include <deque>

#include "protocol/pk_message.h"

class pk_messageEvent {
public:
    enum teCategory : uint8_t { CAT_ERROR = 0, CAT_WARNING = 1, CAT_NOTIFICATION = 2 };
    // "inv.", "GEN", "EPDC", "DAB", "MOBILE", "CON", "KELOS", else "unknown".
    static const char* typeName(unsigned type);

    uint32_t first = 0;  // seconds since 1970 of the first occurrence
    uint32_t last = 0;   // and of the latest one
    uint32_t id = 0;
    uint16_t type = 0;   // source of the event, 0 to 6
    tString text;
    uint8_t cat = 0;     // teCategory
    tStringList subEvents;
    uint32_t occ = 0;    // number of occurrences
    tString refImage;    // bare file name of a reference image, or empty

    void fields(pk_fieldVisitor& v);
    static constexpr size_t kMaxSubEvents = 64;
};

class pk_messageEventsReq : public pk_message {
public:
    enum teTask : uint8_t { TASK_SEND = 1, TASK_REMOVE = 2 };
    explicit pk_messageEventsReq(unsigned version) : pk_message(TYPE_EVENTS_REQ, version) {}
    void setTask(uint8_t task) { task_ = task; }
    uint8_t getTask() const { return task_; }
    void fields(pk_fieldVisitor& v) override;

private:
    uint8_t task_ = TASK_SEND;
};

class pk_messageEventsRsp : public pk_message {
public:
    // Called with the owner and the event whenever the list drops an event
    // on its own (the oldest one, when a new one would exceed kMaxEvents).
    using tDeleteCallback = void (*)(void* owner, pk_messageEvent* event);
    static constexpr size_t kMaxEvents = 1000;

    explicit pk_messageEventsRsp(unsigned version, void* owner = nullptr, tDeleteCallback onDelete = nullptr)
        : pk_message(TYPE_EVENTS_RSP, version), owner_(owner), onDelete_(onDelete) {}

    // Stores a new event; the pointer stays valid until the list drops or
    // clears it.  subEvents may be null.
    pk_messageEvent* addEvent(uint32_t first, uint32_t last, uint32_t id, uint16_t type, const tString& text,
                              uint8_t cat, const tStringList* subEvents, uint32_t occ, const tString& refImage);
    pk_messageEvent* getEvent(unsigned index);
    bool getEvent(pk_messageEvent& out, unsigned index) const;
    unsigned count() const { return static_cast<unsigned>(events_.size()); }
    void clear() { events_.clear(); }
    // Orders the events, equal keys keeping their order: 0 newest first
    // occurrence first, 1 oldest first occurrence first, 2 and 3 the same
    // by last occurrence; other criteria change nothing.
    void sort(int criterion);
    // The HTML colour that marks a level (teCategory); empty for others.
    static const char* categoryColor(unsigned level);
    // Takes over the other list's events and task (not its owner or callback).
    void setFrom(const pk_messageEventsRsp& other);

    // The task of the request this reply answers.
    void setTask(uint8_t task) { task_ = task; }
    uint8_t getTask() const { return task_; }
    void fields(pk_fieldVisitor& v) override;

private:
    void* owner_;
    tDeleteCallback onDelete_;
    uint8_t task_ = pk_messageEventsReq::TASK_SEND;
    std::deque<pk_messageEvent> events_;
};
