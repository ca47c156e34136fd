#pragma once
// Our stand-in for the base library's ALSA classes, as far as ovra uses
// them: the list of the system's sound cards, their master volume and the
// PCM output (16-bit samples) on a named ALSA device.  The card list is
// read from ALSA through one replaceable source, so tests give a list of
// their own; tests play into ALSA's own "file" or "null" devices.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wav_format.h"

// One sound card: its name ("bcm2835 Headphones"), the ALSA device that
// reaches it ("hw:1") and its card index.
struct tSoundDevice {
    std::string name;
    std::string iface;
    int cardIndex = -1;
};

class tSoundDeviceList {
public:
    void clear() { devices_.clear(); }
    void add(const tSoundDevice& device) { devices_.push_back(device); }
    size_t count() const { return devices_.size(); }
    // Null past the end.
    const tSoundDevice* getSoundDeviceByIndex(size_t index) const {
        return index < devices_.size() ? &devices_[index] : nullptr;
    }

private:
    std::vector<tSoundDevice> devices_;
};

// Where the card list comes from: ALSA's own list unless replaced.
class tSoundCardSource {
public:
    virtual ~tSoundCardSource() = default;
    virtual std::vector<tSoundDevice> cards() = 0;
};

typedef struct _snd_pcm snd_pcm_t;

class tAlsaControl {
public:
    // Told every failure of ALSA as a text.
    using Notify = std::function<void(const std::string& text)>;

    explicit tAlsaControl(Notify notify = Notify());
    ~tAlsaControl();
    tAlsaControl(const tAlsaControl&) = delete;
    tAlsaControl& operator=(const tAlsaControl&) = delete;

    // Fills list with the cards in ALSA's order; false when none is found.
    static bool listDevices(tSoundDeviceList& list);
    // Installs a source (null restores ALSA's list); the caller keeps it
    // alive while installed.
    static void setCardSource(tSoundCardSource* source);

    // The card indexes a device plays on: the card it names ("hw:1",
    // "plughw:1,0", "default:CARD=1"), else every listed card.  False when
    // there is none.
    bool listHardware(std::vector<int>& cards, const std::string& device) const;
    // Master volume (0..100 percent) of a card's mixer ("hw:1"); falls back
    // to the first playback volume control when there is no "Master".
    bool setMasterVolumeOfDevice(const std::string& name, unsigned volume);

    // The sample rate the next opened output plays at (mono).
    void setSampleRate(unsigned rate);
    // Opens the output on device at the sample rate; bufferBytes gets the
    // bytes one write should carry.  A previous output is released first.
    bool initPcmOutputWithName(const std::string& device, unsigned* bufferBytes);
    // Plays count mono samples on the open output; rc gets ALSA's code.
    bool play(const int16_t* samples, size_t count, int* rc);
    // Drains and closes the output.
    void releaseResource();
    // Plays a RIFF WAVE file of 16-bit PCM (mono or stereo) on device at
    // the file's own rate, the whole file before returning.
    bool playFile(const std::string& file, const std::string& device);

private:
    bool open(const std::string& device, unsigned channels, unsigned rate, unsigned* bufferBytes);
    bool write(const int16_t* samples, size_t frames, unsigned channels, int* rc);
    void close();
    void tell(const std::string& text) const;

    Notify notify_;
    mutable std::mutex m_;
    snd_pcm_t* pcm_ = nullptr;
    unsigned rate_ = 22050;
};

namespace alsa {

// A fixed card list while it lives (tests).
class ScopedCardList : public tSoundCardSource {
public:
    explicit ScopedCardList(std::vector<tSoundDevice> cards) : cards_(std::move(cards)) {
        tAlsaControl::setCardSource(this);
    }
    ~ScopedCardList() override { tAlsaControl::setCardSource(nullptr); }
    ScopedCardList(const ScopedCardList&) = delete;
    ScopedCardList& operator=(const ScopedCardList&) = delete;
    std::vector<tSoundDevice> cards() override { return cards_; }

private:
    std::vector<tSoundDevice> cards_;
};

} // namespace alsa
