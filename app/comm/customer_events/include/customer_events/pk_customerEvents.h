#pragma once
// Rules naming an event a customer cares about (a key action, or the display
// switching to a given image) with the speech actions that belong to it.
// The rules are read and written as JSON; an incoming event that matches a
// rule is only reported in the log: no action is run here.
//
// Rule list:
//   {"customerEvents": [{"event": 0, "param": "7|3|2500",
//                        "actions": [{"action": 0, "delay": 0, "param": "text"}]}]}
// A key rule's parameter is "key|kind|time in ms"; a missing or non-numeric
// part takes its default (0, 2, 1000).
#include <cstdint>
#include <memory>
#include <vector>

#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tJson;

enum teCustomerEvent : int { CUS_EVENT_KEY = 0, CUS_EVENT_AFTER_IMG_UPDATE_TO = 1 };
enum teCustomerAction : int { CUS_ACTION_PLAY_TTS = 0, CUS_ACTION_PLAY_TTS_FROM_REF_IMG = 1 };

// What happened: a key (index, kind, how long it was held) or an image.
struct tstCusEventData {
    int key = 0;
    int kind = 0;
    uint64_t duration_ms = 0;
    tString image;
};

class pk_customerAction {
public:
    virtual ~pk_customerAction() = default;
    teCustomerAction type() const { return type_; }
    int delay() const { return delay_; }
    virtual tString getParamStr() const { return param_; }

protected:
    pk_customerAction(teCustomerAction type, int delay, const tString& param)
        : type_(type), delay_(delay), param_(param) {}

private:
    teCustomerAction type_;
    int delay_;
    tString param_;
};

// Speaks the parameter text.
class pk_customerAction_playTts : public pk_customerAction {
public:
    pk_customerAction_playTts(int delay, const tString& text)
        : pk_customerAction(CUS_ACTION_PLAY_TTS, delay, text) {}
};

// Speaks the speech text of the reference image the parameter names.
class pk_customerAction_playTtsFromRefImg : public pk_customerAction {
public:
    pk_customerAction_playTtsFromRefImg(int delay, const tString& image)
        : pk_customerAction(CUS_ACTION_PLAY_TTS_FROM_REF_IMG, delay, image) {}
};

class pk_customerEvent {
public:
    virtual ~pk_customerEvent() = default;
    pk_customerEvent(const pk_customerEvent&) = delete;
    pk_customerEvent& operator=(const pk_customerEvent&) = delete;

    teCustomerEvent type() const { return type_; }
    virtual tString getParamStr() const = 0;
    virtual bool paramMatch(const tstCusEventData* data) const = 0;

    void addAction(std::unique_ptr<pk_customerAction> action);
    // The actions as JSON objects {"action", "delay", "param"}, in order.
    void writeActions(tJson* out) const;

protected:
    explicit pk_customerEvent(teCustomerEvent type) : type_(type) {}

private:
    teCustomerEvent type_;
    mutable tCriticalSection actionsLock_;
    std::vector<std::unique_ptr<pk_customerAction>> actions_;  // guarded by actionsLock_
};

class pk_customerEvent_KeyEvent : public pk_customerEvent {
public:
    // From "key|kind|time"; missing or non-numeric parts take the defaults.
    explicit pk_customerEvent_KeyEvent(const tString& param);
    tString getParamStr() const override;
    // Same key and kind; kind 3 (held) also needs a longer hold than time.
    bool paramMatch(const tstCusEventData* data) const override;

private:
    int key_ = 0;
    int kind_ = 2;
    uint64_t time_ms_ = 1000;
};

class pk_customerEvent_AfterImgUpdateTo : public pk_customerEvent {
public:
    explicit pk_customerEvent_AfterImgUpdateTo(const tString& image)
        : pk_customerEvent(CUS_EVENT_AFTER_IMG_UPDATE_TO), image_(image) {}
    tString getParamStr() const override { return image_; }
    bool paramMatch(const tstCusEventData* data) const override;

private:
    tString image_;
};

class pk_customerEvents {
public:
    pk_customerEvents();
    ~pk_customerEvents();
    pk_customerEvents(const pk_customerEvents&) = delete;
    pk_customerEvents& operator=(const pk_customerEvents&) = delete;

    // Replaces the rules by those of json; invalid rules and actions are
    // logged and left out.  Always true.
    bool setConfig(const tJson& json);
    // Empties json and writes the rules into it.  Always true.
    bool getConfig(tJson* json) const;
    // Logs each rule of that type that matches; no action is run, so the
    // answer is always false.
    bool handleEvent(teCustomerEvent type, const tstCusEventData* data) const;
    void clear();
    size_t size() const;

private:
    mutable tCriticalSection lock_;
    std::vector<std::unique_ptr<pk_customerEvent>> events_;  // guarded by lock_
};
