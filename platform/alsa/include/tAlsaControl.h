#pragma once
// Our stand-in for the base library's ALSA classes, as far as ovra uses
// them: the list of the system's sound cards.  The list is read from ALSA
// through one replaceable source, so tests give a list of their own.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

class tAlsaControl {
public:
    // Fills list with the cards in ALSA's order; false when none is found.
    static bool listDevices(tSoundDeviceList& list);
    // Installs a source (null restores ALSA's list); the caller keeps it
    // alive while installed.
    static void setCardSource(tSoundCardSource* source);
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
