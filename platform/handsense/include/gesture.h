#pragma once
// Stand-in for the gesture sensor library: a proximity and gesture sensor
// on a serial line (the wire format is in README.md of this folder).
//
// init() opens the line and asks the sensor who it is; when it answers, a
// reader thread of the object's own turns the sensor's frames into
// notifications: the gestures it reports, and an approach each time the
// proximity reading rises to the approach threshold.  The threshold is
// asked of the program's callback at every reading, so a changed setting
// counts at once.  A line that goes away (an unplugged USB adapter) is
// logged and opened again every two seconds.  The destructor stops and
// joins the thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class gesture {
public:
    enum _eGesture {
        eLeft = 0,
        eRight = 1,
        eUp = 2,
        eDown = 3,
        eClick = 4,
        eApproach = 5,
    };
    using ApproachTriggerValue = uint16_t (*)();
    // Called on the reader thread.
    using NotificationHandler = void (*)(_eGesture);

    static constexpr uint16_t kDefaultApproachTrigger = 800;

    // device: the sensor's serial line; approachTriggerValue (called on the
    // reader thread) may be null: kDefaultApproachTrigger.  Nothing is
    // opened yet.
    gesture(const char* device, ApproachTriggerValue approachTriggerValue);
    ~gesture();
    gesture(const gesture&) = delete;
    gesture& operator=(const gesture&) = delete;

    static long version();

    // Opens the line, waits up to a second for the sensor's answer and
    // starts the reader; false, with a log line, when the line cannot be
    // opened or no sensor answers.  A second call after success does
    // nothing and answers true.
    bool init();

    // The handler for what the sensor reports; null: none.  May be set or
    // changed while the reader runs.
    void setNotificationHandler(NotificationHandler handler);

private:
    class Reader;

    std::string device_;
    ApproachTriggerValue trigger_;
    std::atomic<NotificationHandler> handler_{nullptr};
    std::unique_ptr<Reader> reader_;
};
