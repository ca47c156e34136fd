/*
 * A test double for the controller's sound jobs. Constructing a RecordingSound installs a sound
 * factory, and destroying it sets the factory back to null. Each tSoundJobs the factory makes is a
 * Double that appends one text line per call to a Calls record it shares with the RecordingSound.
 * Tests read those lines with lines() or has(), empty them with clear(), fetch the parameter
 * callback the factory last received, and set the voice list the Doubles report. Because the
 * record is shared, lines written by a Double stay readable after that Double is destroyed.
 */
#pragma once
// A sound thread that records what the controller asks of it, installed
// as the controller's sound factory while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "controller/sound_factory.h"

namespace controllertest {

class RecordingSound {
public:
    struct Calls {
        std::mutex m;
        std::vector<std::string> lines;
        ovra::tTtsParameterCallback parameters = nullptr;
        tStringList voices;
    };

    RecordingSound() : calls_(std::make_shared<Calls>()) {
        // The lambda captures this shared_ptr by value, so every Double it creates holds the same
        // Calls record.
        std::shared_ptr<Calls> calls = calls_;
        ovra::setSoundFactory([calls](tstPkGeneralMethods*, const tString&, ovra::tTtsParameterCallback parameters) {
            // Each factory call overwrites the stored callback, so parameters() returns the one
            // from the most recent call.
            calls->parameters = parameters;
            return std::unique_ptr<tSoundJobs>(new Double(calls));
        });
    }
    ~RecordingSound() { ovra::setSoundFactory(nullptr); }
    RecordingSound(const RecordingSound&) = delete;
    RecordingSound& operator=(const RecordingSound&) = delete;

    // Returns a copy taken under the lock, so the caller can iterate it while jobs keep adding
    // lines.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> l(calls_->m);
        return calls_->lines;
    }
    // Matches whole lines exactly. For example, addTtsJob("Hi", "7") is found only as "speak Hi
    // 7".
    bool has(const std::string& line) const {
        for (const std::string& l : lines())
            if (l == line) return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> l(calls_->m);
        calls_->lines.clear();
    }
    ovra::tTtsParameterCallback parameters() const { return calls_->parameters; }
    void setVoices(tStringList voices) { calls_->voices = std::move(voices); }

private:
    class Double : public tSoundJobs {
    public:
        explicit Double(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
        void prepareTtsJob(const tString& text, const tString& image, bool prepare) override {
            // For example, prepareTtsJob("Hi", "a.png", true) records "prepare Hi a.png 1".
            add("prepare " + text + " " + image + (prepare ? " 1" : " 0"));
        }
        void addTtsJob(const tString& text, const tString& id) override { add("speak " + text + " " + id); }
        void prepareAudioOutput() override { add("prepare output"); }
        void initEngine(tePkTtsEngineType type, tePkTtsLang language, const tString& voice) override {
            // The enums are recorded as their integer values.
            add("init " + std::to_string(int(type)) + " " + std::to_string(int(language)) + " " + voice);
        }
        void pico_setLanguage(tePkTtsLang language) override { add("language " + std::to_string(int(language))); }
        // Returns whatever setVoices last stored, which is empty until a test sets it.
        tStringList nuance_getAvailableVoices() override { return calls_->voices; }

    private:
        void add(const std::string& line) {
            std::lock_guard<std::mutex> l(calls_->m);
            calls_->lines.push_back(line);
        }
        std::shared_ptr<Calls> calls_;
    };

    std::shared_ptr<Calls> calls_;
};

} // namespace controllertest
